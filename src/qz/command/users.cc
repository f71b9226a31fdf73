#include "qz/command/users.h"

#include "qz/command/not_available.h"

namespace qz::command {

int UsersCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list users");
}

std::string UsersCommand::Synopsis() const { return "Get a list of users."; }

std::string UsersCommand::Help() const {
  return "Usage: qz list users";
}

}  // namespace qz::command
