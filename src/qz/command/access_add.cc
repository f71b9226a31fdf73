#include "qz/command/access_add.h"

#include "qz/command/not_available.h"

namespace qz::command {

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

}  // namespace qz::command
