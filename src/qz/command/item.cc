#include "qz/command/item.h"

#include "qz/command/not_available.h"

namespace qz::command {

int ItemCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "get item");
}

std::string ItemCommand::Synopsis() const { return "Get item details."; }

std::string ItemCommand::Help() const {
  return "Usage: qz get item [options]\n"
         "\n"
         "The qz get item command returns item details.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character item uuid, or a item title, or a domain)\n"
         "\n"
         "Optional flags:\n"
         "  --vault=vault that this item should be found in.";
}

}  // namespace qz::command
