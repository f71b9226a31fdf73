// The "delete vault" command.
#include "qz/command/not_available.h"

namespace qz::command {

class DeleteVaultCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int DeleteVaultCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "delete vault");
}

std::string DeleteVaultCommand::Synopsis() const {
  return "Deletes a vault from your Vantrel account.";
}

std::string DeleteVaultCommand::Help() const {
  return "Usage: qz delete vault [options]\n"
         "\n"
         "The qz delete vault command deletes a vault from your Vantrel account.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character uuid, or a name)";
}

QZ_COMMAND(DeleteVaultCommand);

}  // namespace qz::command
