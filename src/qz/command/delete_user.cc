// The "delete user" command.
#include "qz/command/not_available.h"

namespace qz::command {

class DeleteUserCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int DeleteUserCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "delete user");
}

std::string DeleteUserCommand::Synopsis() const {
  return "Deletes a user from your Vantrel account.";
}

std::string DeleteUserCommand::Help() const {
  return "Usage: qz delete user [options]\n"
         "\n"
         "The qz delete user command deletes a user from your Vantrel account.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character uuid, or a name, or an email address)";
}

QZ_COMMAND(DeleteUserCommand);

}  // namespace qz::command
