#include "qz/command/vaults.h"

#include "qz/command/not_available.h"

namespace qz::command {

int VaultsCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list vaults");
}

std::string VaultsCommand::Synopsis() const { return "Get a list of vaults."; }

std::string VaultsCommand::Help() const {
  return "Usage: qz list vaults";
}

}  // namespace qz::command
