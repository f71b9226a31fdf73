// The "get account" command.
#include "qz/command/not_available.h"

namespace qz::command {

class AccountCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int AccountCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "get account");
}

std::string AccountCommand::Synopsis() const { return "Get get account attributes."; }

std::string AccountCommand::Help() const {
  return "Usage: qz get account";
}

QZ_COMMAND(AccountCommand);

}  // namespace qz::command
