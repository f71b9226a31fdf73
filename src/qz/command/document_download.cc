// The "get document" command.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qz/command/command.h"
#include "qz/client/document/transfer.h"
#include "qz/client/item/item_crypto.h"
#include "qz/client/item/item_lookup.h"
#include "qz/command/progress_bar.h"

namespace qz::command {

class DocumentDownloadCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Writes a piece of the document to standard output as it is.
Status toStandardOutput(std::string_view piece) {
  if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size())
    return Fail(std::string("write standard output: ") + std::strerror(errno));
  return {};
}

// Finds the document item by query, over every vault, and writes its file
// to standard output once the file is known to be whole.
Status showDocument(const log::QZLogger& logger, const std::vector<std::string>& args) {
  QZ_ASSIGN_OR_RETURN(auto found, client::item::LookUpItem(logger, args, "Missing argument: document query"));
  QZ_ASSIGN_OR_RETURN(Bytes details, client::item::DecryptDetails(found.Item, found.Vault.Key));
  ProgressBar bar("Downloading");
  QZ_RETURN_IF_ERROR(client::document::Download(logger, found.Session, found.Vault.Vault.UUID, found.Item.UUID,
                                                details, toStandardOutput, bar.Fn()));
  if (std::fflush(stdout) != 0) return Fail(std::string("write standard output: ") + std::strerror(errno));
  return {};
}

}  // namespace

int DocumentDownloadCommand::Run(const std::vector<std::string>& args) {
  Status shown = showDocument(*Meta()->Log, args);
  if (!shown) return ReturnError(shown.error());
  return 0;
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
