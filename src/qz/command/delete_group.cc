// The "delete group" command.
#include "qz/client/account/groups.h"
#include "qz/client/account/people_query.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/flag/flag.h"
#include "qz/protocol/group.h"

namespace qz::command {

class DeleteGroupCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Looks the group up, checks that it may be deleted, then sends the deletion; each step returns
// early on an error, so nothing is deleted unless all earlier ones passed.
Status deleteGroup(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  std::vector<std::string> words = flag::ArgsNoFlags(args);
  if (words.empty()) return Fail("Missing argument: query");
  // Only the first positional argument is the query. The whole group is needed, not just its UUID,
  // because its type decides the next step.
  QZ_ASSIGN_OR_RETURN(auto group, client::account::GroupToDelete(logger, restored.Session, words[0]));
  // A group of any other type is refused here, before a deletion request is made.
  if (group.Type != protocol::kGroupTypeUser) return Fail("Only user created groups can be deleted.");
  return client::account::DeleteGroup(logger, restored.Session, group);
}

}  // namespace

int DeleteGroupCommand::Run(const std::vector<std::string>& args) {
  // A successful deletion prints nothing; the exit status 0 is the only sign of it.
  if (auto done = deleteGroup(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string DeleteGroupCommand::Synopsis() const {
  return "Deletes a group from your Vantrel account.";
}

std::string DeleteGroupCommand::Help() const {
  return "Usage: qz delete group [options]\n"
         "\n"
         "The qz delete group command deletes a group from your Vantrel account.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character uuid, or a name)";
}

QZ_COMMAND(DeleteGroupCommand);

}  // namespace qz::command
