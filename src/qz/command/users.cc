// The "list users" command.
#include "qz/command/not_available.h"

namespace qz::command {

class UsersCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int UsersCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list users");
}

std::string UsersCommand::Synopsis() const { return "Get a list of users."; }

std::string UsersCommand::Help() const {
  return "Usage: qz list users";
}

QZ_COMMAND(UsersCommand);

}  // namespace qz::command
