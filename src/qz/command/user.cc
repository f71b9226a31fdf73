// The "get user" command.
#include "qz/command/not_available.h"

namespace qz::command {

class UserCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int UserCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "get user");
}

std::string UserCommand::Synopsis() const { return "Get user attributes."; }

std::string UserCommand::Help() const {
  return "Usage: qz get user <user> [--key] [--fingerprint]\n"
         "\n"
         "The qz get user command returns user attributes.\n"
         "\n"
         "Arguments:\n"
         "  user            (example: an 26-character uuid, or a user name, or an email address)\n"
         "\n"
         "Options:\n"
         "  --publickey     prints user's public key instead of user's attributes\t\n"
         "  --fingerprint   prints user's public key fingerprint instead of user's attributes";
}

QZ_COMMAND(UserCommand);

}  // namespace qz::command
