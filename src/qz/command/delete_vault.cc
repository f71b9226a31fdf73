#include "qz/command/delete_vault.h"

#include "qz/command/not_available.h"

namespace qz::command {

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

}  // namespace qz::command
