// The "create document" command.
#include "qz/command/command.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/document/plain_file.h"
#include "qz/client/document/transfer.h"
#include "qz/client/item/item_changes.h"
#include "qz/client/session/init.h"
#include "qz/client/templates/item_overview.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/command/item_output.h"
#include "qz/command/print.h"
#include "qz/command/progress_bar.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault_item.h"

namespace qz::command {

// Turns one local file into a document item. Run only maps the result of createDocument to output
// and an exit status.
class DocumentUploadCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Uploads the file, then creates its document item; the new item's UUID
// and vault as JSON. The file is opened and measured first, so that a file
// no document can describe is refused before anything is sent.
Result<std::string> createDocument(const log::QZLogger& logger, const std::vector<std::string>& args) {
  // The session comes before the argument check, so a missing path is reported only once a session
  // is restored. The reference taken next points into restored, which must stay in scope while it
  // is used.
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  const client::session::QzSession& session = restored.Session;
  const auto positional = flag::ArgsNoFlags(args);
  if (positional.empty()) return Fail("Missing argument: upload path");
  QZ_ASSIGN_OR_RETURN(auto file, client::document::PlainFile::Open(positional[0]));

  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, session));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::vault::GetAllVaults(logger, session, keySets.KeySets));
  // CheckFlag gives an optional, so VaultForNewItem can tell a missing --vault from an empty one.
  // The vault is settled before the upload, so a failed choice sends no file bytes.
  QZ_ASSIGN_OR_RETURN(auto vault, client::vault::VaultForNewItem(vaults, flag::CheckFlag("vault")));

  client::document::DocumentItem document;
  {
    // The block ends the progress bar's life before the item is created and before Run prints the
    // JSON. The upload has to come first because the item's details are encoded from the
    // attributes it returns.
    ProgressBar bar("Uploading " + file->Name());
    QZ_ASSIGN_OR_RETURN(document.Attributes, client::document::Upload(logger, session, *file, bar.Fn()));
  }
  std::string title = flag::GetFlag("title");
  // An empty value, as with --title=, also falls back to the file name.
  if (title.empty()) title = file->Name();
  // The empty third argument is the place where createItem in items.cc passes --url; a document
  // has none.
  QZ_ASSIGN_OR_RETURN(auto overview, client::templates::ConstructItemOverview("document", title, "",
                                                                              flag::GetFlag("tags")));
  QZ_ASSIGN_OR_RETURN(auto reply,
                      client::item::CreateVaultItem(logger, session, *vault, protocol::kDocumentTemplateUUID,
                                                    overview, json::Encode(document)));
  // Refusals are checked first, so a reply that holds one fails even if it also lists an updated
  // item.
  if (!reply.FailedItems.empty()) return std::unexpected(client::item::FailedItemError(reply));
  // This check keeps begin() below from being dereferenced on an empty reply.
  if (reply.UpdatedItems.empty())
    return Fail("The server stored the file but answered neither the new document item nor a refusal");
  ItemOutput out;
  out.UUID = reply.UpdatedItems.begin()->first;
  out.VaultUuid = vault->Vault.UUID;
  return json::Encode(out);
}

}  // namespace

int DocumentUploadCommand::Run(const std::vector<std::string>& args) {
  auto out = createDocument(*Meta()->Log, args);
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
}

std::string DocumentUploadCommand::Synopsis() const { return "Upload a document."; }

// The flags listed here are the ones createDocument reads, so a change on either side needs the
// other.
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
