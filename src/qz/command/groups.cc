// The "list groups" command.
#include "qz/command/not_available.h"

namespace qz::command {

class GroupsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int GroupsCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list groups");
}

std::string GroupsCommand::Synopsis() const { return "Get a list of groups."; }

std::string GroupsCommand::Help() const {
  return "Usage: qz list groups";
}

QZ_COMMAND(GroupsCommand);

}  // namespace qz::command
