// The "create document" command.
#include "qz/command/not_available.h"

namespace qz::command {

class DocumentUploadCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int DocumentUploadCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "create document");
}

std::string DocumentUploadCommand::Synopsis() const { return "Upload a document."; }

std::string DocumentUploadCommand::Help() const {
  return "Usage: qz create document upload [options]\n"
         "\n"
         "The qz create document command uploads a document to the Vantrel service.\n"
         "\n"
         "Options:\n"
         "  path            : path to the file to upload\n"
         "\n"
         "Optional Flags:\n"
         "  --vault=[vault] : name or 26-character UUID of the vault to upload document into\n"
         "  --tags=[tags]   : a comma seperated list of tags to add to the document item\n"
         "  --title=[title] : a title for the document item. file name will be used by default";
}

QZ_COMMAND(DocumentUploadCommand);

}  // namespace qz::command
