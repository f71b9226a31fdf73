#include "qz/command/delete_user.h"

#include "qz/command/not_available.h"

namespace qz::command {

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

}  // namespace qz::command
