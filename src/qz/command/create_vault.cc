// The "create vault" command.
#include "qz/command/not_available.h"

namespace qz::command {

class CreateVaultCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int CreateVaultCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "create vault");
}

std::string CreateVaultCommand::Synopsis() const {
  return "Create a new vault on the Vantrel server.";
}

std::string CreateVaultCommand::Help() const {
  return "Usage: qz create vault [options]\n"
         "\n"
         "The qz create vault command creates a new vault on the Vantrel server.\n"
         "\n"
         "Options:\n"
         "  title   : the title for the new vault, for example: \"my vault\"";
}

QZ_COMMAND(CreateVaultCommand);

}  // namespace qz::command
