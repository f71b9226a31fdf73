// The "list items" command.
#include "qz/command/command.h"
#include "qz/client/account/account_info.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/item/item_crypto.h"
#include "qz/client/item/item_requests.h"
#include "qz/client/session/init.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/command/item_output.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"
#include "qz/protocol/vault_item.h"

namespace qz::command {

class ItemsCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Writes a row for each listed item, in the server's order; items in the
// trash only when asked for. An overview that does not open is logged and
// its item left out. Rows are written as they are made, so that only one
// vault's listing is held at a time.
void writeRows(const log::QZLogger& logger, const client::vault::DecryptedVault& vault,
               const protocol::VaultItemsResponse& listed, bool includeTrash, json::Writer& rows) {
  for (const auto& item : listed.Items) {
    if (item.Trashed == protocol::kTrashedYes && !includeTrash) continue;
    auto overview = client::item::DecryptOverviewMap(item, vault.Key);
    if (!overview) {
      logger.LogErrString("Error when listing items: " + overview.error().Text());
      continue;
    }
    rows.Value(ItemOutput{item.UUID, vault.Vault.UUID, item.Trashed, item.TemplateUuid, item.FaveIndex,
                          {std::move(*overview)}});
  }
}

Result<std::string> listItems(const log::QZLogger& logger) {
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  const client::session::QzSession& session = restored.Session;
  const std::string vaultQuery = flag::GetFlag("vault");
  // Whose items are listed; a session the server has ended fails here.
  QZ_RETURN_IF_ERROR(client::account::GetAccountInfo(logger, session, {protocol::AccountAttr::kMe}));
  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, session));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::vault::GetAllVaults(logger, session, keySets.KeySets));
  const bool includeTrash = flag::CheckFlag("include-trash").has_value();

  // The text is printed only once every vault is listed: a failure prints
  // nothing but its error.
  json::Writer rows;
  rows.BeginArray();
  if (!vaultQuery.empty()) {
    const client::vault::DecryptedVault* vault = client::vault::SearchForVault(vaults, vaultQuery);
    if (!vault) return Fail("Vault " + vaultQuery + " not found");
    if (!vault->AllowsReadAccess()) return Fail("User does not have read access to vault " + vaultQuery);
    QZ_ASSIGN_OR_RETURN(auto listed, client::item::GetVaultOverviews(logger, session, vault->Vault.UUID));
    writeRows(logger, *vault, listed, includeTrash, rows);
  } else {
    for (const auto& vault : vaults) {
      if (!vault.AllowsReadAccess()) continue;
      QZ_ASSIGN_OR_RETURN(auto listed, client::item::GetVaultOverviews(logger, session, vault.Vault.UUID));
      writeRows(logger, vault, listed, includeTrash, rows);
    }
  }
  rows.EndArray();
  return rows.Take();
}

}  // namespace

int ItemsCommand::Run(const std::vector<std::string>& /*args*/) {
  auto out = listItems(*Meta()->Log);
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
}

std::string ItemsCommand::Synopsis() const { return "Get a list of items."; }

std::string ItemsCommand::Help() const {
  return "Usage: qz list items\n"
         "\n"
         "The qz list items command returns a list of items.\n"
         "\n"
         "Optional Flags:\n"
         "  --vault=[vault] : name or 26-character vault UUID\n"
         "  --include-trash : adds trashed items to the item list and adds a 'trashed' field to each item\n"
         "\n"
         "Note:\n"
         "  If the --vault flag is included, then this command returns the items in the\n"
         "  specified vault. Otherwise, this command returns the items from all vaults.";
}

QZ_COMMAND(ItemsCommand);

}  // namespace qz::command
