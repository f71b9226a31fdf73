// The document commands: "list documents", "create document" and "get
// document".
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "qz/client/documents.h"
#include "qz/client/item_search.h"
#include "qz/client/items.h"
#include "qz/client/key_sets.h"
#include "qz/client/templates.h"
#include "qz/command/command_table.h"
#include "qz/command/items.h"
#include "qz/command/progress_bar.h"
#include "qz/fs/file.h"

namespace qz::command {
namespace {

Result<int> listDocuments(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  std::string vaultQuery = inv.Flag("vault");
  if (vaultQuery.empty()) vaultQuery = client::kAllVaults;
  QZ_ASSIGN_OR_RETURN(auto documents, client::GetDocuments(api, vaultQuery));
  PrintLine(json::Encode(documents));
  return 0;
}

// Chooses the vault, uploads the file, then creates its document item;
// prints the new item's UUID and vault as JSON. A vault that is not there
// is reported before the file is read; the file is opened and measured
// before any byte is sent, so that one no document can describe is refused
// with nothing uploaded.
Result<int> createDocument(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  const auto positional = inv.Positional();
  if (positional.empty()) return Fail("Missing argument: upload path");

  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::GetAllVaults(api, keySets.KeySets));
  QZ_ASSIGN_OR_RETURN(auto vault, client::VaultForNewItem(vaults, inv.CheckFlag("vault")));
  QZ_ASSIGN_OR_RETURN(auto file, client::PlainFile::Open(positional[0]));

  client::DocumentItem document;
  {
    ProgressBar bar("Uploading " + file->Name());
    QZ_ASSIGN_OR_RETURN(document.Attributes, client::Upload(api, *file, bar.Fn()));
  }
  std::string title = inv.Flag("title");
  if (title.empty()) title = file->Name();
  QZ_ASSIGN_OR_RETURN(auto overview, client::ConstructItemOverview("document", title, "", inv.Flag("tags")));
  QZ_ASSIGN_OR_RETURN(auto reply, client::CreateVaultItem(api, *vault, protocol::kDocumentTemplateUUID, overview,
                                                          json::Encode(document)));
  if (!reply.FailedItems.empty()) return Fail(client::FailedItemError(reply));
  if (reply.UpdatedItems.empty())
    return Fail("The server stored the file but answered neither the new document item nor a refusal");
  ItemOutput out;
  out.UUID = reply.UpdatedItems.begin()->first;
  out.VaultUuid = vault->Vault.UUID;
  PrintLine(json::Encode(out));
  return 0;
}

// Writes a piece of the document to standard output as it is.
Status toStandardOutput(std::string_view piece) {
  if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size())
    return Fail(std::string("write standard output: ") + std::strerror(errno));
  return {};
}

// Finds the document item by query, over every vault, and writes its file
// once the file is known to be whole: to standard output, or with --output
// to a file of the user's alone that takes the path's place only then, so
// that a failed download leaves whatever was there before.
Result<int> showDocument(Invocation& inv) {
  const std::optional<std::string> outputPath = inv.CheckFlag("output");
  if (outputPath && outputPath->empty()) return Fail("Flag --output needs the path of a file: --output=PATH");
  QZ_ASSIGN_OR_RETURN(auto found, LookUpItem(inv, "Missing argument: document query"));
  QZ_ASSIGN_OR_RETURN(Bytes details, client::DecryptDetails(found.Item, found.Vault.Key));
  std::unique_ptr<fs::FileReplacement> file;
  if (outputPath) {
    QZ_ASSIGN_OR_RETURN(file, fs::FileReplacement::Create(*outputPath, 0600));
  }
  auto output = file ? client::OutputFn([&](std::string_view piece) { return file->Append(piece); })
                     : client::OutputFn(toStandardOutput);
  ProgressBar bar("Downloading");
  QZ_RETURN_IF_ERROR(
      client::Download(found.API, found.Vault.Vault.UUID, found.Item.UUID, details, output, bar.Fn()));
  if (file) {
    QZ_RETURN_IF_ERROR(file->Commit());
  } else if (std::fflush(stdout) != 0) {
    return Fail(std::string("write standard output: ") + std::strerror(errno));
  }
  return 0;
}

constexpr Command kRows[] = {
    {.name = "create document",
     .flags = "--account= --session= --vault= --tags= --title=",
     .synopsis = "Upload a document.",
     .help = "Usage: qz create document upload [options]\n"
             "\n"
             "The qz create document command uploads a document to the Vantrel service.\n"
             "\n"
             "Options:\n"
             "  path            : path to the file to upload\n"
             "\n"
             "Optional Flags:\n"
             "  --vault=[vault] : name or 26-character UUID of the vault to upload document into\n"
             "  --tags=[tags]   : a comma seperated list of tags to add to the document item\n"
             "  --title=[title] : a title for the document item. file name will be used by default",
     .run = createDocument},
    {.name = "get document",
     .flags = "--account= --session= --output=",
     .synopsis = "Download a document.",
     .help = "Usage: qz get document [options]\n"
             "\n"
             "The qz get document command downloads a document from the Vantrel service.\n"
             "\n"
             "Options:\n"
             "  query   (example: an 26-character document uuid, or a document name)",
     .run = showDocument},
    {.name = "list documents",
     .flags = "--account= --session= --vault=",
     .synopsis = "Get a list of documents.",
     .help = "Usage: qz list documents\n"
             "\n"
             "The qz list documents command returns a list of documents.\n"
             "\n"
             "Optional Flags:\n"
             "  --vault=vault name or 26-character vault UUID\n"
             "\n"
             "Note:\n"
             "  If the --vault flag is included, then this command returns the documents\n"
             "  in the specified vault. Otherwise, this command returns the documents from\n"
             "  all vaults.",
     .run = listDocuments},
};

}  // namespace

constinit const std::span<const Command> kDocumentCommands = kRows;

}  // namespace qz::command
