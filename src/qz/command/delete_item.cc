// The "delete item" command.
#include "qz/command/not_available.h"

namespace qz::command {

class DeleteItemCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int DeleteItemCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "delete item");
}

std::string DeleteItemCommand::Synopsis() const { return "Trashes an item."; }

std::string DeleteItemCommand::Help() const {
  return "Usage: qz delete item [options]\n"
         "\n"
         "The qz delete item command trashes an item from a Vantrel vault.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character uuid, or a name, or an email address)\n"
         "\n"
         "Optional flags:\n"
         "  --vault=vault that this item should be found in.";
}

QZ_COMMAND(DeleteItemCommand);

}  // namespace qz::command
