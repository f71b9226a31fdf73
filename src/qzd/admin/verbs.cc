/*
 * Implements the operator's command-line verbs for accounts, users, invitations, second factors,
 * devices, sessions and audit events. The Flags functions say what a verb accepts; the Run
 * functions read those flags, open the store, call one admin function and print what it returns.
 * Required flags are read without testing for them, so the command line must have been parsed
 * against the matching list first. Results go to io.out and errors to io.err, and the exit code is
 * 0 or 1.
 */
#include "qzd/admin/verbs.h"

#include <chrono>
#include <initializer_list>
#include <istream>
#include <ostream>

#include "qzd/admin/devices.h"
#include "qzd/admin/email_change.h"
#include "qzd/admin/invitations.h"
#include "qzd/admin/password_input.h"
#include "qzd/admin/people.h"
#include "qzd/admin/provisioning.h"
#include "qzd/admin/second_factors.h"
#include "qzd/admin/sessions.h"
#include "qzd/api/settings.h"
#include "qzd/audit/event_pages.h"
#include "qzd/replies/audit_events.h"
#include "qz/json/time.h"
#include "qz/json/writer.h"
#include "qzd/store/open_store.h"

namespace qz::qzd::admin {
namespace {

// Of the two booleans, the first says that the flag takes a value and the second that it must be
// given. A toggle has neither, so the code reads it with Has and not Get.
flag::VerbFlag required(std::string name) { return flag::VerbFlag{std::move(name), true, true}; }
flag::VerbFlag optional(std::string name) { return flag::VerbFlag{std::move(name), true, false}; }
flag::VerbFlag toggle(std::string name) { return flag::VerbFlag{std::move(name), false, false}; }

// Whole seconds since the Unix epoch, the unit timeText formats. The admin functions get the time
// as an argument and do not read the clock themselves.
int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Writes to io.err, so that a script reading io.out sees only results, and returns the exit code
// so that a verb can end with "return failed(...)".
int failed(VerbIo io, const Error& error) {
  io.err << "qzd: " << error.Message() << "\n";
  return 1;
}

// The next line of standard input without its line break; an error names
// what was expected.
Result<std::string> readLine(std::istream& in, std::string_view what) {
  std::string line;
  // Fails only when the input ends before any character: an empty line is returned as an empty
  // string, and a last line without a line break is still accepted.
  if (!std::getline(in, line)) return Fail("expected the " + std::string(what) + " on standard input");
  // Input with Windows line breaks leaves "abc\r" after getline; without this the carriage return
  // would become part of a password or secret key.
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

Result<NewUser> newUserFrom(const flag::Flags& flags, VerbIo io) {
  NewUser user;
  user.email = flags.Get("email");
  user.name = flags.Get("name");
  user.admin = flags.Has("admin");
  user.iterations = api::kDefaultIterations;
  if (flags.Has("iterations")) {
    // The upper bound is the one validateInput applies, and it keeps the cast to uint32_t below
    // from losing bits.
    QZ_ASSIGN_OR_RETURN(uint64_t n, flag::PositiveNumber("iterations", flags.Get("iterations"), 0x7FFFFFFF));
    user.iterations = static_cast<uint32_t>(n);
  }
  // Read last, so that a bad --iterations fails before anyone is asked to type a password. The
  // prompts go to io.err, which keeps them out of the results.
  QZ_ASSIGN_OR_RETURN(user.password, NewMasterPassword(flags, user.email, io.in, io.terminal, io.err));
  return user;
}

void printProvisioned(VerbIo io, const Provisioned& p) {
  io.out << "account: " << p.accountUUID << "\n"
         << "user: " << p.userUUID << "\n"
         << "email: " << p.email << "\n"
         << "secret key: " << p.secretKey << "\n";
  // By now the account or user is committed and the secret key is stored nowhere, so the text is
  // pushed out at once and not left in a buffer.
  io.out.flush();
}

// Names and device descriptions come from people: no control characters reach the
// terminal, and a tab or line break cannot break the columns.
std::string printable(std::string_view text) {
  std::string out(text);
  // Works byte by byte and swaps one for one: "a\tb" becomes "a?b". Bytes from 0x80 up pass
  // unchanged, so UTF-8 names stay readable; the cast keeps them from counting as negative and so
  // below 0x20.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

// Keeps empty pieces: "push,,phone" gives "push", "" and "phone", and an empty text gives one
// empty string. AddDuoDevice refuses such pieces, so a stray comma is reported and not silently
// dropped.
std::vector<std::string> splitCommas(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    size_t comma = text.find(',');
    // For the last piece `comma` is npos, and substr then takes all that is left.
    out.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// Serves both invitation verbs. Only UserInviteFlags offers --account and --admin, so an
// invitation to a new account goes without them.
Result<NewInvitation> invitationFrom(const flag::Flags& flags, const char* kind) {
  NewInvitation invitation;
  invitation.kind = kind;
  invitation.accountUUID = flags.Get("account");
  invitation.email = flags.Get("email");
  invitation.name = flags.Get("name");
  invitation.admin = flags.Has("admin");
  invitation.baseURL = flags.Get("url");
  invitation.iterations = api::kDefaultIterations;
  if (flags.Has("iterations")) {
    QZ_ASSIGN_OR_RETURN(uint64_t n, flag::PositiveNumber("iterations", flags.Get("iterations"), 0x7FFFFFFF));
    invitation.iterations = static_cast<uint32_t>(n);
  }
  uint64_t hours = kDefaultInvitationHours;
  if (flags.Has("valid-hours")) {
    // At most a year: 24 * 365 is 8760 hours, which the line below turns into 31536000 seconds,
    // far inside int64_t.
    QZ_ASSIGN_OR_RETURN(hours, flag::PositiveNumber("valid-hours", flags.Get("valid-hours"), 24 * 365));
  }
  invitation.validSeconds = static_cast<int64_t>(hours) * 3600;
  return invitation;
}

std::string timeText(int64_t seconds) { return json::Time(seconds, 0).FormatRFC3339(); }

// The flags are turned into an invitation before the store is opened, so a bad number is reported
// without touching the database.
int runInvite(const flag::Flags& flags, VerbIo io, const char* kind) {
  auto invitation = invitationFrom(flags, kind);
  if (!invitation) return failed(io, invitation.error());
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // The first star takes the value out of the Result, the second follows the pointer it holds. The
  // checks above must come first, since a failed Result has no store to follow.
  auto invited = Invite(**store, *invitation, now());
  if (!invited) return failed(io, invited.error());
  // The link is shown this once: the store keeps only its token's hash.
  io.out << "invitation: " << invited->id << "\n"
         << "email: " << invitation->email << "\n"
         << "expires: " << timeText(invited->expiresAt) << "\n"
         << "link: " << invited->link << "\n";
  // Only an owner's client can hand on the owners group's keys.
  if (invitation->admin)
    io.out << "administrator once joined and an owner runs: qz add " << invitation->email << " "
           << invited->ownersGroupUUID << "\n";
  // The link cannot be printed again, so it does not wait in a buffer.
  io.out.flush();
  return 0;
}

// Every verb opens the store: its --db, and --key-file when the key that
// seals its secrets is not beside it.
std::vector<flag::VerbFlag> storeFlags(std::initializer_list<flag::VerbFlag> more) {
  // A verb that needs nothing more passes an empty list and gets just these two. Adding a flag
  // here offers it on each verb below.
  std::vector<flag::VerbFlag> flags{required("db"), optional("key-file")};
  flags.insert(flags.end(), more);
  return flags;
}

}  // namespace

// There is no --admin here, so newUserFrom leaves `admin` false: the first user owns the account
// without it.
std::vector<flag::VerbFlag> AccountCreateFlags() {
  return storeFlags({required("email"), optional("name"), optional("iterations"), optional("password-file")});
}
std::vector<flag::VerbFlag> UserAddFlags() {
  return storeFlags({required("account"), required("email"), optional("name"), toggle("admin"),
                     optional("iterations"), optional("password-file")});
}
std::vector<flag::VerbFlag> AccountInviteFlags() {
  return storeFlags({required("email"), optional("name"), required("url"), optional("valid-hours"),
                     optional("iterations")});
}
std::vector<flag::VerbFlag> UserInviteFlags() {
  return storeFlags({required("account"), required("email"), optional("name"), toggle("admin"), required("url"),
                     optional("valid-hours"), optional("iterations")});
}
std::vector<flag::VerbFlag> InviteListFlags() { return storeFlags({}); }
std::vector<flag::VerbFlag> InviteRevokeFlags() { return storeFlags({required("id")}); }
std::vector<flag::VerbFlag> UserSetEmailFlags() { return storeFlags({required("email"), required("new-email")}); }
std::vector<flag::VerbFlag> MFATOTPFlags() { return storeFlags({required("email")}); }
std::vector<flag::VerbFlag> MFADuoFlags() {
  return storeFlags({required("email"), required("name"), required("number"), required("capabilities"),
                     required("decision")});
}
std::vector<flag::VerbFlag> MFADuoDecisionFlags() {
  return storeFlags({required("email"), required("device"), required("decision")});
}
std::vector<flag::VerbFlag> DeviceListFlags() { return storeFlags({required("email")}); }
std::vector<flag::VerbFlag> DeviceRemoveFlags() { return storeFlags({required("email"), required("device")}); }
std::vector<flag::VerbFlag> UserListFlags() { return storeFlags({optional("account")}); }
// Holds just the e-mail address, which is all that suspending, reactivating, deleting and
// unlocking read besides the store's flags.
std::vector<flag::VerbFlag> UserStateFlags() { return storeFlags({required("email")}); }
std::vector<flag::VerbFlag> EventsFlags() { return storeFlags({required("account"), optional("limit")}); }
std::vector<flag::VerbFlag> AccountListFlags() { return storeFlags({}); }
std::vector<flag::VerbFlag> SessionListFlags() { return storeFlags({optional("email")}); }
std::vector<flag::VerbFlag> SessionEndFlags() { return storeFlags({required("id")}); }

int RunAccountCreate(const flag::Flags& flags, VerbIo io) {
  // The password is asked for before the store is opened, so the database is not held open while
  // someone types.
  auto user = newUserFrom(flags, io);
  if (!user) return failed(io, user.error());
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  auto made = CreateAccount(**store, *user, now());
  if (!made) return failed(io, made.error());
  printProvisioned(io, *made);
  return 0;
}

int RunUserAdd(const flag::Flags& flags, VerbIo io) {
  auto user = newUserFrom(flags, io);
  if (!user) return failed(io, user.error());
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // The account is looked up inside AddUser's transaction, so an unknown --account is reported
  // only after the password has been read.
  auto made = AddUser(**store, flags.Get("account"), *user, now());
  if (!made) return failed(io, made.error());
  printProvisioned(io, *made);
  // Only an owner's client can hand on the owners group's keys.
  if (user->admin)
    io.out << "administrator once an owner runs: qz add " << made->email << " " << made->ownersGroupUUID << "\n";
  return 0;
}

int RunAccountInvite(const flag::Flags& flags, VerbIo io) { return runInvite(flags, io, store::kInvitationAccount); }

int RunUserInvite(const flag::Flags& flags, VerbIo io) { return runInvite(flags, io, store::kInvitationUser); }

int RunInviteList(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  auto invitations = ListInvitations(**store);
  if (!invitations) return failed(io, invitations.error());
  // One reading of the clock for the whole list, so that every row's state is judged at the same
  // moment.
  const int64_t at = now();
  // Columns are separated by tabs. An invitation without an account shows "-", which keeps that
  // column from being empty.
  for (const auto& i : *invitations)
    io.out << i.id << "\t" << i.kind << "\t" << printable(i.email) << "\t"
           << (i.accountUUID.empty() ? "-" : i.accountUUID) << "\t" << InvitationState(i, at) << "\t"
           << timeText(i.expiresAt) << "\n";
  return 0;
}

int RunInviteRevoke(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // The ID is the one that RunInviteList prints in its first column and runInvite after
  // "invitation:".
  Status revoked = RevokeInvitation(**store, flags.Get("id"), now());
  if (!revoked) return failed(io, revoked.error());
  return 0;
}

int RunUserSetEmail(const flag::Flags& flags, VerbIo io) {
  // Both secrets come from standard input, because flags would show in the process list and the
  // shell's history. The order is fixed: the password on the first line, the secret key on the
  // second.
  auto password = readLine(io.in, "master password");
  if (!password) return failed(io, password.error());
  auto secretKey = readLine(io.in, "secret key");
  if (!secretKey) return failed(io, secretKey.error());
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  std::string oldEmail = flags.Get("email"), newEmail = flags.Get("new-email");
  Status changed = ChangeEmail(**store, EmailChange{oldEmail, newEmail, *password, *secretKey}, now());
  if (!changed) return failed(io, changed.error());
  // Printed only once the change has succeeded, so this line on io.out confirms the new address.
  io.out << "email: " << newEmail << "\n";
  return 0;
}

int RunMFATOTP(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // The address contains the new secret itself and is what an authenticator app is set up with.
  // Running the verb again makes another secret, and an app set up with the earlier one no longer
  // matches.
  auto address = EnableTOTP(**store, flags.Get("email"));
  if (!address) return failed(io, address.error());
  io.out << *address << "\n";
  return 0;
}

int RunMFADuo(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // The values follow the order of NewDuoDevice's fields, and name and number are both strings, so
  // swapping them would still compile. AddDuoDevice checks the decision and the capabilities.
  NewDuoDevice device{flags.Get("name"), flags.Get("number"), splitCommas(flags.Get("capabilities")),
                      flags.Get("decision")};
  auto id = AddDuoDevice(**store, flags.Get("email"), device);
  if (!id) return failed(io, id.error());
  // This ID is what --device takes when RunMFADuoDecision changes the device's answer later.
  io.out << "device: " << *id << "\n";
  return 0;
}

int RunMFADuoDecision(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // The decision is checked before any transaction starts, so a misspelt word leaves the earlier
  // answer in place.
  Status set = SetDuoDecision(**store, flags.Get("email"), flags.Get("device"), flags.Get("decision"));
  if (!set) return failed(io, set.error());
  return 0;
}

int RunDeviceList(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  auto devices = ListDevices(**store, flags.Get("email"));
  if (!devices) return failed(io, devices.error());
  // The UUID goes through printable as well as the name, so neither can break the row.
  for (const auto& d : *devices) io.out << printable(d.uuid) << "\t" << printable(d.name) << "\t" << d.state << "\n";
  return 0;
}

int RunDeviceRemove(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  Status removed = RemoveDevice(**store, flags.Get("email"), flags.Get("device"), now());
  if (!removed) return failed(io, removed.error());
  return 0;
}

int RunUserList(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // Without --account the UUID is empty, which ListUsers takes as every account; the second column
  // then tells the accounts apart.
  auto users = ListUsers(**store, flags.Get("account"));
  if (!users) return failed(io, users.error());
  // The name column joins first and last name with one space, so a user with only the first name
  // "Ann" shows as "Ann " with the space kept. Split rows on tabs, not on spaces.
  for (const auto& u : *users)
    io.out << u.uuid << "\t" << u.accountUUID << "\t" << printable(u.email) << "\t"
           << printable(u.firstName + " " + u.lastName) << "\t" << u.type << "\t" << u.state << "\n";
  return 0;
}

int RunUserSuspend(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // Success prints nothing here, nor when reactivating or deleting: a script must go by the exit
  // code.
  Status suspended = SuspendUser(**store, flags.Get("email"), now());
  if (!suspended) return failed(io, suspended.error());
  return 0;
}

int RunUserReactivate(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  Status reactivated = ReactivateUser(**store, flags.Get("email"), now());
  if (!reactivated) return failed(io, reactivated.error());
  return 0;
}

int RunUserDelete(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  Status deleted = DeleteUser(**store, flags.Get("email"), now());
  if (!deleted) return failed(io, deleted.error());
  return 0;
}

int RunUserUnlock(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // A user with no failed sign-ins is no error: the verb prints "forgot 0 failed sign-ins" and
  // returns 0.
  auto forgotten = UnlockUser(**store, flags.Get("email"), now());
  if (!forgotten) return failed(io, forgotten.error());
  io.out << "forgot " << *forgotten << " failed sign-ins\n";
  return 0;
}

int RunAccountList(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  auto accounts = ListAccounts(**store);
  if (!accounts) return failed(io, accounts.error());
  // The name goes through printable, so that a tab in it cannot shift the type and state columns.
  for (const auto& a : *accounts)
    io.out << a.uuid << "\t" << printable(a.name) << "\t" << a.type << "\t" << a.state << "\n";
  return 0;
}

int RunSessionList(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  auto sessions = ListSessions(**store, flags.Get("email"));
  if (!sessions) return failed(io, sessions.error());
  auto time = [](int64_t seconds) { return json::Time(seconds, 0).FormatRFC3339(); };
  // ListSessions leaves the e-mail address or device name empty when its record is not found. The
  // tabs are still printed, so each row keeps its six columns.
  for (const auto& s : *sessions)
    io.out << s.session.id << "\t" << printable(s.email) << "\t" << printable(s.session.deviceUUID) << "\t"
           << printable(s.deviceName) << "\t" << time(s.session.createdAt) << "\t" << time(s.session.lastUsedAt)
           << "\n";
  return 0;
}

int RunSessionEnd(const flag::Flags& flags, VerbIo io) {
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  // Takes the session ID from the first column of RunSessionList. Running it twice with the same
  // ID fails the second time, since the session is no longer active.
  Status ended = EndSession(**store, flags.Get("id"), now());
  if (!ended) return failed(io, ended.error());
  return 0;
}

int RunEvents(const flag::Flags& flags, VerbIo io) {
  int limit = audit::kEventsPerPage;
  if (flags.Has("limit")) {
    auto n = flag::PositiveNumber("limit", flags.Get("limit"), 0x7FFFFFFF);
    if (!n) return failed(io, n.error());
    // The bound given above is the largest 32-bit int, so the cast cannot overflow.
    limit = static_cast<int>(*n);
  }
  auto store = store::OpenStore(flags.Get("db"), flags.Get("key-file"));
  if (!store) return failed(io, store.error());
  auto events = NewestEvents(**store, flags.Get("account"), limit);
  if (!events) return failed(io, events.error());
  // One JSON object per line. JSON escapes line breaks inside strings, so an event cannot spill
  // onto a second line, and the text needs no pass through printable for that.
  for (const auto& event : *events) io.out << json::Encode(replies::AuditEventOf(event)) << "\n";
  return 0;
}

}  // namespace qz::qzd::admin
