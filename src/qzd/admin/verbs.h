// The admin verbs: each works on the --db store directly, without a running
// server, and prints what it made. Each returns the exit status; errors go
// to `err` as "qzd: <message>".
#pragma once

#include <iosfwd>
#include <vector>

#include "qzd/admin/command_line.h"

namespace qz::qzd::admin {

struct VerbIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // Standard input's descriptor when it is a terminal, where a password is
  // typed without echo; -1 otherwise.
  int terminal = -1;
};

// The flags each verb accepts.
std::vector<FlagSpec> AccountCreateFlags();
std::vector<FlagSpec> UserAddFlags();
std::vector<FlagSpec> UserSetEmailFlags();
std::vector<FlagSpec> MfaTotpFlags();
std::vector<FlagSpec> MfaDuoFlags();
std::vector<FlagSpec> MfaDuoDecisionFlags();
std::vector<FlagSpec> DeviceListFlags();
std::vector<FlagSpec> DeviceRemoveFlags();
std::vector<FlagSpec> UserListFlags();
std::vector<FlagSpec> UserStateFlags();
std::vector<FlagSpec> EventsFlags();

// account create: the master password comes from --password-file, else
// standard input (typed twice on a terminal; see password_input.h).
int RunAccountCreate(const Flags& flags, VerbIo io);
// user add: the master password comes as for account create.
int RunUserAdd(const Flags& flags, VerbIo io);
// user set-email: the master password and the secret key are the first two
// lines of standard input.
int RunUserSetEmail(const Flags& flags, VerbIo io);
int RunMfaTotp(const Flags& flags, VerbIo io);
int RunMfaDuo(const Flags& flags, VerbIo io);
int RunMfaDuoDecision(const Flags& flags, VerbIo io);
int RunDeviceList(const Flags& flags, VerbIo io);
int RunDeviceRemove(const Flags& flags, VerbIo io);
// user list: one line per user, its fields separated by tabs: UUID,
// account, e-mail, name, type, state.
int RunUserList(const Flags& flags, VerbIo io);
int RunUserSuspend(const Flags& flags, VerbIo io);
int RunUserReactivate(const Flags& flags, VerbIo io);
// events: the account's newest events (100, or --limit), newest first, one
// JSON object a line.
int RunEvents(const Flags& flags, VerbIo io);

}  // namespace qz::qzd::admin
