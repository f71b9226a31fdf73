// The "create group" command.
#include "qz/client/account/groups.h"
#include "qz/client/session/init.h"
#include "qz/command/command.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"

namespace qz::command {

class CreateGroupCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Checks for the group name before restoring the session, so a call without one fails before any
// session work.
Status createGroup(const log::QZLogger& logger, const std::vector<std::string>& args) {
  std::vector<std::string> words = flag::ArgsNoFlags(args);
  if (words.empty()) return Fail("Missing argument: group name");
  // Optional: without the flag the description is empty and the group is still created.
  std::string description = flag::GetFlag("description");
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  // Only the first positional argument is the name, so a name with spaces must arrive quoted as
  // one argument; further words are ignored.
  QZ_ASSIGN_OR_RETURN(auto group, client::account::CreateGroup(logger, restored.Session, words[0], description));
  PrintLine(json::Encode(group));
  return {};
}

}  // namespace

int CreateGroupCommand::Run(const std::vector<std::string>& args) {
  // An error is turned into the exit status by ReturnError; on success the JSON has already been
  // printed by createGroup.
  if (auto done = createGroup(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string CreateGroupCommand::Synopsis() const {
  return "Create a new group in your Vantrel account.";
}

std::string CreateGroupCommand::Help() const {
  return "Usage: qz create group [options]\n"
         "\n"
         "The qz create group command creates a new group in your Vantrel account.\n"
         "\n"
         "Options:\n"
         "  name   : the name of the new group, for example: \"developers\"";
}

QZ_COMMAND(CreateGroupCommand);

}  // namespace qz::command
