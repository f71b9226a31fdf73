// The admin verbs: each works on the --db store directly, without a running
// server, and prints what it made. Each returns the exit status; errors go
// to `err` as "qzd: <message>".
#pragma once

#include <iosfwd>
#include <vector>

#include "qz/flag/verb_flags.h"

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
std::vector<flag::VerbFlag> AccountCreateFlags();
std::vector<flag::VerbFlag> UserAddFlags();
std::vector<flag::VerbFlag> AccountInviteFlags();
std::vector<flag::VerbFlag> UserInviteFlags();
std::vector<flag::VerbFlag> InviteListFlags();
std::vector<flag::VerbFlag> InviteRevokeFlags();
std::vector<flag::VerbFlag> UserSetEmailFlags();
std::vector<flag::VerbFlag> MFATOTPFlags();
std::vector<flag::VerbFlag> MFADuoFlags();
std::vector<flag::VerbFlag> MFADuoDecisionFlags();
std::vector<flag::VerbFlag> DeviceListFlags();
std::vector<flag::VerbFlag> DeviceRemoveFlags();
std::vector<flag::VerbFlag> UserListFlags();
std::vector<flag::VerbFlag> UserStateFlags();
std::vector<flag::VerbFlag> EventsFlags();
std::vector<flag::VerbFlag> AccountListFlags();
std::vector<flag::VerbFlag> SessionListFlags();
std::vector<flag::VerbFlag> SessionEndFlags();

// account create: the master password comes from --password-file, else
// standard input (typed twice on a terminal; see password_input.h).
int RunAccountCreate(const flag::Flags& flags, VerbIo io);
// user add: the master password comes as for account create.
int RunUserAdd(const flag::Flags& flags, VerbIo io);
// Invitations: print the link once (admin/invitations.h).
int RunAccountInvite(const flag::Flags& flags, VerbIo io);
int RunUserInvite(const flag::Flags& flags, VerbIo io);
// One line per invitation: ID, kind, e-mail, account ("-" for a new one),
// state and expiry, tab-separated, oldest first.
int RunInviteList(const flag::Flags& flags, VerbIo io);
int RunInviteRevoke(const flag::Flags& flags, VerbIo io);
// user set-email: the master password and the secret key are the first two
// lines of standard input.
int RunUserSetEmail(const flag::Flags& flags, VerbIo io);
int RunMFATOTP(const flag::Flags& flags, VerbIo io);
int RunMFADuo(const flag::Flags& flags, VerbIo io);
int RunMFADuoDecision(const flag::Flags& flags, VerbIo io);
int RunDeviceList(const flag::Flags& flags, VerbIo io);
int RunDeviceRemove(const flag::Flags& flags, VerbIo io);
// user list: one line per user, its fields separated by tabs: UUID,
// account, e-mail, name, type, state.
int RunUserList(const flag::Flags& flags, VerbIo io);
int RunUserSuspend(const flag::Flags& flags, VerbIo io);
int RunUserReactivate(const flag::Flags& flags, VerbIo io);
// user delete: as an administrator deletes a user, so a suspended one only.
int RunUserDelete(const flag::Flags& flags, VerbIo io);
// user unlock: the user's failed sign-ins are forgotten; prints how many.
int RunUserUnlock(const flag::Flags& flags, VerbIo io);
// account list: one line per account, its fields separated by tabs: UUID,
// name, type, state.
int RunAccountList(const flag::Flags& flags, VerbIo io);
// session list: one line per signed-in session, oldest first, its fields
// separated by tabs: session ID, e-mail, device UUID, device name, signed
// in at, last used at (RFC 3339).
int RunSessionList(const flag::Flags& flags, VerbIo io);
// session end: ends the session --id.
int RunSessionEnd(const flag::Flags& flags, VerbIo io);
// events: the account's newest events (100, or --limit), newest first, one
// JSON object a line.
int RunEvents(const flag::Flags& flags, VerbIo io);

}  // namespace qz::qzd::admin
