// The "suspend" command.
#include "qz/command/not_available.h"

namespace qz::command {

class SuspendCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int SuspendCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "suspend");
}

std::string SuspendCommand::Synopsis() const { return "Suspends a user."; }

std::string SuspendCommand::Help() const {
  return "Usage: qz suspend [options]\n"
         "\n"
         "The qz suspend command suspends a user.\n"
         "\n"
         "Options:\n"
         "  user    (example: an 26-character uuid, or a user name, or an email address)";
}

QZ_COMMAND(SuspendCommand);

}  // namespace qz::command
