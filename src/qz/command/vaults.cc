// The "list vaults" command.
#include "qz/command/not_available.h"

namespace qz::command {

class VaultsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int VaultsCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list vaults");
}

std::string VaultsCommand::Synopsis() const { return "Get a list of vaults."; }

std::string VaultsCommand::Help() const {
  return "Usage: qz list vaults";
}

QZ_COMMAND(VaultsCommand);

}  // namespace qz::command
