// The "delete group" command.
#include "qz/command/not_available.h"

namespace qz::command {

class DeleteGroupCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int DeleteGroupCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "delete group");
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
