// The "get vault" command.
#include "qz/command/not_available.h"

namespace qz::command {

class VaultCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int VaultCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "get vault");
}

std::string VaultCommand::Synopsis() const { return "Get vault attributes."; }

std::string VaultCommand::Help() const {
  return "Usage: qz get vault [options]\n"
         "\n"
         "The qz get vault command returns vault attributes.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character vault uuid, or a vault name)";
}

QZ_COMMAND(VaultCommand);

}  // namespace qz::command
