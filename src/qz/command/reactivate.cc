// The "reactivate" command.
#include "qz/command/not_available.h"

namespace qz::command {

class ReactivateCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int ReactivateCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "reactivate");
}

std::string ReactivateCommand::Synopsis() const { return "Re-activates a suspended user."; }

std::string ReactivateCommand::Help() const {
  return "Usage: qz reactivate [options]\n"
         "\n"
         "The qz reactivate command re-activates a suspended user.\n"
         "\n"
         "Options:\n"
         "  user    (example: an 26-character uuid, or a user name, or an email address)";
}

QZ_COMMAND(ReactivateCommand);

}  // namespace qz::command
