#include "qz/command/update.h"

#include "qz/command/not_available.h"

namespace qz::command {

int UpdateCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "update");
}

std::string UpdateCommand::Synopsis() const { return "Check for new version."; }

std::string UpdateCommand::Help() const {
  return "Usage: qz update [flags]\n"
         "\n"
         "The qz update command checks for a new version.\n"
         "\n"
         "Flags:\n"
         "  --beta=[Y|N]             Check for beta versions. Valid values are \"Y\" or \"N\" (no quotes)\n"
         "  --output=[raw|friendly]  Output human-readable string or a JSON struct.";
}

}  // namespace qz::command
