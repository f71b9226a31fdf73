// The commands about the account's users: "list users", "get user",
// "suspend", "reactivate" and "delete user".
#include "qz/client/account.h"
#include "qz/client/people.h"
#include "qz/command/command_table.h"
#include "qz/json/writer.h"

namespace qz::command {
namespace {

using protocol::AccountAttr;

// Takes no arguments; a failure to open the session or fetch the list leaves through the macros,
// before anything is printed.
Result<int> listUsers(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto list, client::GetUsers(api, "", "", ""));
  PrintLine(json::Encode(list));
  return 0;
}

// Finds the user in the account first, then prints one of three things: the public key, its
// fingerprint or the whole record. With --me a positional argument is not looked at.
Result<int> showUser(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  bool me = inv.CheckFlag("me").has_value();
  std::vector<std::string> words = inv.Positional();
  // The session is already open here, so a session that cannot be opened is reported ahead of a
  // missing argument.
  if (!me && words.empty()) return Fail("Missing argument: user");
  bool printKey = inv.CheckFlag("publickey").has_value();
  bool printFingerprint = inv.CheckFlag("fingerprint").has_value();
  // Both flags replace the record with a single line of their own, so the clash is refused before
  // the account is fetched.
  if (printKey && printFingerprint) return Fail("Only one of --publickey or --fingerprint can be used at once");

  // The users are always asked for; the signed-in user is an extra attribute, requested only when
  // client::Me will need it.
  std::vector<AccountAttr> attrs{AccountAttr::kUsers};
  if (me) attrs.push_back(AccountAttr::kMe);
  QZ_ASSIGN_OR_RETURN(auto account, client::GetAccountInfo(api, attrs));
  protocol::User found;
  if (me) {
    QZ_ASSIGN_OR_RETURN(found, client::Me(account));
    // Emptied before the record reaches Encode below; a user found by name keeps this field as it
    // came.
    found.VaultAccess.clear();
  } else {
    // A null match means that nobody fits the query. The copy leaves both branches with the same
    // kind of value in found, so the printing code need not know which one ran.
    const protocol::User* match = client::FindUser(account, words[0]);
    if (!match) return Fail("User " + words[0] + " not found.");
    found = *match;
  }

  if (printKey) {
    // The key is fetched separately, by UUID and with kPubKey; the record in found serves only to
    // supply that UUID.
    QZ_ASSIGN_OR_RETURN(auto full, client::GetUser(api, found.UUID, {protocol::UserAttr::kPubKey}));
    PrintLine(full.PubKey.ToJSON());
  } else if (printFingerprint) {
    QZ_ASSIGN_OR_RETURN(auto full, client::GetUser(api, found.UUID, {protocol::UserAttr::kPubKey}));
    // A fingerprint of an empty key would look like any other.
    QZ_RETURN_IF_ERROR(client::PublicKeyOf(full));
    QZ_ASSIGN_OR_RETURN(auto fingerprint, full.PubKey.Fingerprint());
    // Only the legible form goes out, on a line of its own.
    PrintLine(fingerprint.legible);
  } else {
    PrintLine(json::Encode(found));
  }
  return 0;
}

// The user that the first positional argument names, for a change.
Result<protocol::User> userToChange(Invocation& inv, client::API& api, std::string_view missing) {
  // The caller passes the wording for a missing argument because it differs: delete says "query",
  // suspend and reactivate say "user". Words after the first are ignored.
  std::vector<std::string> words = inv.Positional();
  if (words.empty()) return Fail(std::string(missing));
  return client::UserToChange(api, words[0]);
}

// Resolves the user before changing anything, and prints nothing on success: the result 0 is the
// only sign.
Result<int> suspendUser(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto user, userToChange(inv, api, "Missing argument: user"));
  QZ_RETURN_IF_ERROR(client::SuspendUser(api, user));
  return 0;
}

// Takes the same steps as suspendUser, with the opposite change at the end.
Result<int> reactivateUser(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto user, userToChange(inv, api, "Missing argument: user"));
  QZ_RETURN_IF_ERROR(client::ReactivateUser(api, user));
  return 0;
}

// Deletion takes two commands: a user in any state but suspended is turned away before DeleteUser
// is called. The error repeats the argument as typed, so for "wendy" it suggests `qz suspend
// wendy`. Positional()[0] exists at that point because userToChange has already failed on an empty
// list.
Result<int> deleteUser(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto user, userToChange(inv, api, "Missing argument: query"));
  if (user.State != protocol::kUserStateSuspended)
    return Fail("User must be in suspended state to be deleted. Please run `qz suspend " + inv.Positional()[0] +
                "` and try again");
  QZ_RETURN_IF_ERROR(client::DeleteUser(api, user));
  return 0;
}

// Ties each command name to its handler, flags and help text. In the flags, a trailing "=" marks
// one that carries a value, as in --account=; --me and the like are tested only for presence.
constexpr Command kRows[] = {
    {.name = "delete user",
     .flags = "--account= --session=",
     .synopsis = "Deletes a user from your Vantrel account.",
     .help = "Usage: qz delete user [options]\n"
             "\n"
             "The qz delete user command deletes a user from your Vantrel account.\n"
             "\n"
             "Options:\n"
             "  query   (example: an 26-character uuid, or a name, or an email address)",
     .run = deleteUser},
    {.name = "get user",
     .flags = "--account= --session= --me --publickey --fingerprint",
     .synopsis = "Get user attributes.",
     .help = "Usage: qz get user <user> [--key] [--fingerprint]\n"
             "\n"
             "The qz get user command returns user attributes.\n"
             "\n"
             "Arguments:\n"
             "  user            (example: an 26-character uuid, or a user name, or an email address)\n"
             "\n"
             "Options:\n"
             "  --publickey     prints user's public key instead of user's attributes\t\n"
             "  --fingerprint   prints user's public key fingerprint instead of user's attributes",
     .run = showUser},
    {.name = "list users",
     .flags = "--account= --session=",
     .synopsis = "Get a list of users.",
     .help = "Usage: qz list users",
     .run = listUsers},
    {.name = "reactivate",
     .flags = "--account= --session=",
     .synopsis = "Re-activates a suspended user.",
     .help = "Usage: qz reactivate [options]\n"
             "\n"
             "The qz reactivate command re-activates a suspended user.\n"
             "\n"
             "Options:\n"
             "  user    (example: an 26-character uuid, or a user name, or an email address)",
     .run = reactivateUser},
    {.name = "suspend",
     .flags = "--account= --session=",
     .synopsis = "Suspends a user.",
     .help = "Usage: qz suspend [options]\n"
             "\n"
             "The qz suspend command suspends a user.\n"
             "\n"
             "Options:\n"
             "  user    (example: an 26-character uuid, or a user name, or an email address)",
     .run = suspendUser},
};

}  // namespace

// The span refers to kRows without copying it, which holds because kRows lives as long as the
// program. With constinit it is set before any dynamic initialization runs.
constinit const std::span<const Command> kPeopleCommands = kRows;

}  // namespace qz::command
