// The "get item" command.
#include "qz/command/not_available.h"

namespace qz::command {

class ItemCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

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

QZ_COMMAND(ItemCommand);

}  // namespace qz::command
