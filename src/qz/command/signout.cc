#include "qz/command/signout.h"

#include "qz/command/not_available.h"

namespace qz::command {

int SignoutCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "signout");
}

std::string SignoutCommand::Synopsis() const {
  return "Log out of Vantrel by removing or invalidating a session.";
}

std::string SignoutCommand::Help() const {
  return "Usage: qz signout";
}

}  // namespace qz::command
