// The "list items" command.
#include "qz/command/not_available.h"

namespace qz::command {

class ItemsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int ItemsCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list items");
}

std::string ItemsCommand::Synopsis() const { return "Get a list of items."; }

std::string ItemsCommand::Help() const {
  return "Usage: qz list items\n"
         "\n"
         "The qz list items command returns a list of items.\n"
         "\n"
         "Optional Flags:\n"
         "  --vault=[vault] : name or 26-character vault UUID\n"
         "  --include-trash : adds trashed items to the item list and adds a 'trashed' field to each item\n"
         "\n"
         "Note:\n"
         "  If the --vault flag is included, then this command returns the items in the\n"
         "  specified vault. Otherwise, this command returns the items from all vaults.";
}

QZ_COMMAND(ItemsCommand);

}  // namespace qz::command
