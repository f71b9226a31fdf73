// The group commands: "list groups", "create group" and "delete group".
#include "qz/client/account.h"
#include "qz/client/people.h"
#include "qz/command/command_table.h"
#include "qz/json/writer.h"

namespace qz::command {
namespace {

// The account reply supplies the UUIDs, and each group is then fetched on its own for its public
// key attribute, so n groups cost n + 1 requests after the session is opened.
Result<int> listGroups(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto account, client::GetAccountInfo(api, {protocol::AccountAttr::kGroups}));
  std::vector<protocol::Group> fetched;
  for (const auto& group : account.Groups) {
    // The first group that cannot be fetched ends the command; since printing waits for the whole
    // list, no partial list appears.
    QZ_ASSIGN_OR_RETURN(auto full, client::GetGroup(api, group.UUID, protocol::GroupAttrs::kPubKey));
    fetched.push_back(std::move(full));
  }
  PrintLine(json::Encode(fetched));
  return 0;
}

// The name is checked before the session is restored.
Result<int> createGroup(Invocation& inv) {
  std::vector<std::string> words = inv.Positional();
  if (words.empty()) return Fail("Missing argument: group name");
  std::string description = inv.Flag("description");
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  QZ_ASSIGN_OR_RETURN(auto group, client::CreateGroup(api, words[0], description));
  PrintLine(json::Encode(group));
  return 0;
}

// Unlike createGroup, this opens the session before it checks for the argument. Success prints
// nothing.
Result<int> deleteGroup(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  std::vector<std::string> words = inv.Positional();
  if (words.empty()) return Fail("Missing argument: query");
  QZ_ASSIGN_OR_RETURN(auto group, client::GroupToDelete(api, words[0]));
  // The type is known only after the lookup, so this check stands between finding the group and
  // sending the deletion. Any type other than kGroupTypeUser is refused and nothing is deleted.
  if (group.Type != protocol::kGroupTypeUser) return Fail("Only user created groups can be deleted.");
  QZ_RETURN_IF_ERROR(client::DeleteGroup(api, group));
  return 0;
}

// A flag that a function here reads has to stand in its row's flags, as --description= does for
// createGroup: run in entry.cc declares the flags from that text and warns about those a command
// does not read.
constexpr Command kRows[] = {
    {.name = "create group",
     .flags = "--account= --session= --description=",
     .synopsis = "Create a new group in your Vantrel account.",
     .help = "Usage: qz create group [options]\n"
             "\n"
             "The qz create group command creates a new group in your Vantrel account.\n"
             "\n"
             "Options:\n"
             "  name   : the name of the new group, for example: \"developers\"",
     .run = createGroup},
    {.name = "delete group",
     .flags = "--account= --session=",
     .synopsis = "Deletes a group from your Vantrel account.",
     .help = "Usage: qz delete group [options]\n"
             "\n"
             "The qz delete group command deletes a group from your Vantrel account.\n"
             "\n"
             "Options:\n"
             "  query   (example: an 26-character uuid, or a name)",
     .run = deleteGroup},
    {.name = "list groups",
     .flags = "--account= --session=",
     .synopsis = "Get a list of groups.",
     .help = "Usage: qz list groups",
     .run = listGroups},
};

}  // namespace

// The span only views kRows, which has static storage and so outlives every use. constinit makes
// the compiler reject an initializer that would have to run at startup.
constinit const std::span<const Command> kGroupCommands = kRows;

}  // namespace qz::command
