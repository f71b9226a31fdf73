#include "qz/command/document_upload.h"

#include "qz/command/not_available.h"

namespace qz::command {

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

}  // namespace qz::command
