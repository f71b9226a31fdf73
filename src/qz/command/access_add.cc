// The "add" command.
#include "qz/command/not_available.h"

namespace qz::command {

class AccessAddCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int AccessAddCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "add");
}

std::string AccessAddCommand::Synopsis() const { return "Grant access to a vault or group."; }

std::string AccessAddCommand::Help() const {
  return "Usage: qz access add [user] [vault or group]\n"
         "\n"
         "The qz access add command gives acces to a vault or group to [user]\n"
         "\n"
         "Options:\n"
         "  user            : email address or UUID of user to grant access to.\n"
         "  vault or group  : name or UUID of the vault or group to be accessed.";
}

QZ_COMMAND(AccessAddCommand);

}  // namespace qz::command
