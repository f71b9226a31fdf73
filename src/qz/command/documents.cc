// The "list documents" command.
#include "qz/command/command.h"
#include "qz/client/item/documents.h"
#include "qz/client/session/init.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"

namespace qz::command {

class DocumentsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

Result<std::string> listDocuments(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  std::string vaultQuery = flag::GetFlag("vault");
  if (vaultQuery.empty()) vaultQuery = client::item::kAllVaults;
  QZ_ASSIGN_OR_RETURN(auto documents, client::item::GetDocuments(logger, restored.Session, vaultQuery));
  return json::Encode(documents);
}

}  // namespace

int DocumentsCommand::Run(const std::vector<std::string>& /*args*/) {
  auto out = listDocuments(*Meta()->Log);
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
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
