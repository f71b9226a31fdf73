// The "remove" command.
#include "qz/command/not_available.h"

namespace qz::command {

class AccessRemoveCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int AccessRemoveCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "remove");
}

std::string AccessRemoveCommand::Synopsis() const { return "Revoke access to a vault or group."; }

std::string AccessRemoveCommand::Help() const {
  return "Usage: qz access remove [user] [vault or group]\n"
         "\n"
         "The qz access remove command revokes acces to a vault or group to [user]\n"
         "\n"
         "Options:\n"
         "  user            : email address or UUID of user to revoke access for.\n"
         "  vault or group  : name or UUID of the vault or group to have access revoked from.";
}

QZ_COMMAND(AccessRemoveCommand);

}  // namespace qz::command
