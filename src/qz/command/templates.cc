#include "qz/command/templates.h"

#include "qz/command/not_available.h"

namespace qz::command {

int TemplatesCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list templates");
}

std::string TemplatesCommand::Synopsis() const { return "Get a list of templates."; }

std::string TemplatesCommand::Help() const {
  return "Usage: qz list templates your-session-token";
}

}  // namespace qz::command
