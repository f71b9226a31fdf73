// The "create group" command.
#include "qz/command/not_available.h"

namespace qz::command {

class CreateGroupCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int CreateGroupCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "create group");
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
