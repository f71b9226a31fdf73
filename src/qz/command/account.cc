#include "qz/command/account.h"

#include "qz/command/not_available.h"

namespace qz::command {

int AccountCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "get account");
}

std::string AccountCommand::Synopsis() const { return "Get get account attributes."; }

std::string AccountCommand::Help() const {
  return "Usage: qz get account";
}

}  // namespace qz::command
