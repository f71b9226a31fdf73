// The "list documents" command.
#include "qz/command/not_available.h"

namespace qz::command {

class DocumentsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int DocumentsCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "list documents");
}

std::string DocumentsCommand::Synopsis() const { return "Get a list of documents."; }

std::string DocumentsCommand::Help() const {
  return "Usage: qz list documents\n"
         "\n"
         "The qz list documents command returns a list of documents.\n"
         "\n"
         "Optional Flags:\n"
         "  --vault=vault name or 26-character vault UUID\n"
         "\n"
         "Note:\n"
         "  If the --vault flag is included, then this command returns the documents\n"
         "  in the specified vault. Otherwise, this command returns the documents from\n"
         "  all vaults.";
}

QZ_COMMAND(DocumentsCommand);

}  // namespace qz::command
