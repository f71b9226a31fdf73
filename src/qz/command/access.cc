// The access commands "add" and "remove": a user's access to a vault or a
// group, granted or revoked.
#include "qz/client/access.h"
#include "qz/command/command_table.h"

namespace qz::command {
namespace {

// Owns the session's API object together with the target, so the command can go on using the same
// session for the change itself.
struct AccessCall {
  client::API api;
  // Names a vault or a group. The commands test the vault first and, when it is unset, use the
  // group without testing it, so one of them has to be set.
  client::AccessTarget target;
};

// Fails with "Missing argument: user" or "Missing argument: vault or group
// query" before anything else; then restores the session and finds the
// target.
Result<AccessCall> startAccessCall(Invocation& inv, client::AccessVerb verb) {
  // Only the first two words are used, the user and then the vault or group; further words are
  // ignored.
  const auto words = inv.Positional();
  if (words.empty()) return Fail("Missing argument: user");
  if (words.size() < 2) return Fail("Missing argument: vault or group query");
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(client::AccessTarget target, client::FindAccessTarget(api, verb, words[0], words[1]));
  return AccessCall{std::move(api), std::move(target)};
}

// Success gives 0, while a failure leaves as an error value for the caller to report, so no
// failure code is chosen here.
Result<int> grant(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(AccessCall call, startAccessCall(inv, client::kAdd));
  const auto& target = call.target;
  if (target.vault) {
    QZ_RETURN_IF_ERROR(client::AddUserVaultAccess(call.api, target.user, *target.vault));
  } else {
    // Adding to a group also needs the current user. It is dereferenced unchecked, so the lookup
    // for kAdd must fill it in whenever the target is a group.
    QZ_RETURN_IF_ERROR(client::AddMemberToGroup(call.api, *target.me, target.user, *target.group));
  }
  return 0;
}

Result<int> revoke(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(AccessCall call, startAccessCall(inv, client::kRemove));
  const auto& target = call.target;
  if (target.vault) {
    QZ_RETURN_IF_ERROR(client::RemoveUserVaultAccess(call.api, target.user, *target.vault));
  } else {
    // Removal takes just the group's UUID and doesn't use the current user.
    QZ_RETURN_IF_ERROR(client::RemoveMemberFromGroup(call.api, target.user, target.group->UUID));
  }
  return 0;
}

// A command consists of its row here: the run pointer leads to the function above, and the name,
// flags and help stand beside it. The array has static storage, so the span below stays valid for
// the whole run.
constexpr Command kRows[] = {
    {.name = "add",
     .flags = "--account= --session=",
     .synopsis = "Grant access to a vault or group.",
     .help = "Usage: qz access add [user] [vault or group]\n"
             "\n"
             "The qz access add command gives acces to a vault or group to [user]\n"
             "\n"
             "Options:\n"
             "  user            : email address or UUID of user to grant access to.\n"
             "  vault or group  : name or UUID of the vault or group to be accessed.",
     .run = grant},
    {.name = "remove",
     .flags = "--account= --session=",
     .synopsis = "Revoke access to a vault or group.",
     .help = "Usage: qz access remove [user] [vault or group]\n"
             "\n"
             "The qz access remove command revokes acces to a vault or group to [user]\n"
             "\n"
             "Options:\n"
             "  user            : email address or UUID of user to revoke access for.\n"
             "  vault or group  : name or UUID of the vault or group to have access revoked from.",
     .run = revoke},
};

}  // namespace

// With constinit the span is set at compile time, so code that runs during static initialization
// can already read it.
constinit const std::span<const Command> kAccessCommands = kRows;

}  // namespace qz::command
