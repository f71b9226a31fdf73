// The "create item" command.
#include "qz/command/not_available.h"

namespace qz::command {

class CreateItemCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int CreateItemCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "create item");
}

std::string CreateItemCommand::Synopsis() const {
  return "Upload a new item to the Vantrel server.";
}

std::string CreateItemCommand::Help() const {
  return "Usage: qz create item [options]\n"
         "\n"
         "The qz create item command uploads a new item to the Vantrel server.\n"
         "\n"
         "Options:\n"
         "  type            : \"login\" or \"credit card\" or \"identity\", etc\n"
         "  details         : valid JSON (as previously returned by the qz template command and encoded with the qz encode command)\n"
         "\n"
         "Optional Flags:\n"
         "  --vault=[vault] : name or 26-character UUID of the vault the item should be created in\n"
         "  --title=[title] : a title for the item.\n"
         "  --url=[url]     : the web address for which the item can be filled into (only allowed for Login and Password item types)\n"
         "  --tags=[tags]   : a comma seperated list of tags to add to the item";
}

QZ_COMMAND(CreateItemCommand);

}  // namespace qz::command
