#include "qz/command/groups.h"

#include "qz/command/not_available.h"

namespace qz::command {

int GroupsCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list groups");
}

std::string GroupsCommand::Synopsis() const { return "Get a list of groups."; }

std::string GroupsCommand::Help() const {
  return "Usage: qz list groups";
}

}  // namespace qz::command
