#include "qz/command/reactivate.h"

#include "qz/command/not_available.h"

namespace qz::command {

int ReactivateCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "reactivate");
}

std::string ReactivateCommand::Synopsis() const { return "Re-activates a suspended user."; }

std::string ReactivateCommand::Help() const {
  return "Usage: qz reactivate [options]\n"
         "\n"
         "The qz reactivate command re-activates a suspended user.\n"
         "\n"
         "Options:\n"
         "  user    (example: an 26-character uuid, or a user name, or an email address)";
}

}  // namespace qz::command
