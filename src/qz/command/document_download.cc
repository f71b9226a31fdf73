// The "get document" command.
#include "qz/command/not_available.h"

namespace qz::command {

class DocumentDownloadCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

int DocumentDownloadCommand::Run(const std::vector<std::string>& /*args*/) {
  return NotAvailable(*this, "get document");
}

std::string DocumentDownloadCommand::Synopsis() const { return "Download a document."; }

std::string DocumentDownloadCommand::Help() const {
  return "Usage: qz get document [options]\n"
         "\n"
         "The qz get document command downloads a document from the Vantrel service.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character document uuid, or a document name)";
}

QZ_COMMAND(DocumentDownloadCommand);

}  // namespace qz::command
