#include "qz/command/items.h"

// The item commands: "list items", "get item", "create item", "delete
// item" and "get totp".

#include <algorithm>

#include "qz/client/account.h"
#include "qz/client/item_search.h"
#include "qz/client/items.h"
#include "qz/client/key_sets.h"
#include "qz/client/templates.h"
#include "qz/client/totp.h"
#include "qz/command/command_table.h"
#include "qz/command/templates.h"
#include "qz/unicode/case_folding.h"
#include "qz/unicode/space.h"

namespace qz::command {
namespace {

// Writes a row for each listed item, in the server's order; items in the
// trash only when asked for. An overview that does not open is logged and
// its item left out. Rows are written as they are made, so that only one
// vault's listing is held at a time.
void writeRows(const log::QZLogger& logger, const client::DecryptedVault& vault,
               const protocol::VaultItemsResponse& listed, bool includeTrash, json::Writer& rows) {
  for (const auto& item : listed.Items) {
    if (item.Trashed == protocol::kTrashedYes && !includeTrash) continue;
    auto overview = client::DecryptOverviewMap(item, vault.Key);
    if (!overview) {
      logger.LogErrString("Error when listing items: " + overview.error().Text());
      continue;
    }
    rows.Value(ItemOutput{item.UUID, vault.Vault.UUID, item.Trashed, item.TemplateUuid, item.FaveIndex,
                          {std::move(*overview)}});
  }
}

Result<int> listItems(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  const std::string vaultQuery = inv.Flag("vault");
  // Whose items are listed; a session the server has ended fails here.
  QZ_RETURN_IF_ERROR(client::GetAccountInfo(api, {protocol::AccountAttr::kMe}));
  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::GetAllVaults(api, keySets.KeySets));
  const bool includeTrash = inv.CheckFlag("include-trash").has_value();

  // The text is printed only once every vault is listed: a failure prints
  // nothing but its error.
  json::Writer rows;
  rows.BeginArray();
  if (!vaultQuery.empty()) {
    const client::DecryptedVault* vault = client::SearchForVault(vaults, vaultQuery);
    if (!vault) return Fail("Vault " + vaultQuery + " not found");
    if (!vault->AllowsReadAccess()) return Fail("User does not have read access to vault " + vaultQuery);
    QZ_ASSIGN_OR_RETURN(auto listed, client::GetVaultOverviews(api, vault->Vault.UUID));
    writeRows(inv.Log(), *vault, listed, includeTrash, rows);
  } else {
    for (const auto& vault : vaults) {
      if (!vault.AllowsReadAccess()) continue;
      QZ_ASSIGN_OR_RETURN(auto listed, client::GetVaultOverviews(api, vault.Vault.UUID));
      writeRows(inv.Log(), vault, listed, includeTrash, rows);
    }
  }
  rows.EndArray();
  PrintLine(rows.Take());
  return 0;
}

// The value alone of the field that --field names, for scripts; a missing
// field is reported with the names of those the item has.
Result<int> printField(const LookedUpItem& found, const std::string& name) {
  QZ_ASSIGN_OR_RETURN(auto fields, client::GetItemFields(found.Item, found.Vault.Key));
  if (const client::NamedField* field = client::FieldNamed(fields, name)) {
    PrintLine(field->Value);
    return 0;
  }
  std::string message = "Item " + found.Query + " has no field " + name;
  std::vector<std::string> names;
  for (const auto& field : fields)
    if (!field.Names.empty() && std::ranges::find(names, field.Names[0]) == names.end()) names.push_back(field.Names[0]);
  if (names.empty()) return Fail(message + "; it has no fields");
  message += "; its fields are ";
  for (size_t i = 0; i < names.size(); ++i) message += (i == 0 ? "" : ", ") + names[i];
  return Fail(message);
}

Result<int> showItem(Invocation& inv) {
  const std::optional<std::string> field = inv.CheckFlag("field");
  if (field && field->empty()) return Fail("Flag --field needs the name of a field: --field=NAME");
  QZ_ASSIGN_OR_RETURN(auto found,
                      LookUpItem(inv, "Missing argument: item query", inv.CheckFlag("vault").value_or("")));
  if (field) return printField(found, *field);
  const protocol::VaultItem& item = found.Item;
  ItemDetailsOutput out;
  out.UUID = item.UUID;
  out.VaultUuid = found.Vault.Vault.UUID;
  out.TemplateUuid = item.TemplateUuid;
  out.FaveIndex = item.FaveIndex;
  out.CreatedAt = item.CreatedAt.FormatHuman();
  out.UpdatedAt = item.UpdatedAt.FormatHuman();
  out.ChangerUuid = item.ChangerUuid;
  QZ_ASSIGN_OR_RETURN(out.Overview.Value, client::DecryptOverviewMap(item, found.Vault.Key));
  QZ_ASSIGN_OR_RETURN(out.Details.Value, client::DecryptDetailsJSON(item, found.Vault.Key));
  PrintLine(json::Encode(out));
  return 0;
}

// Prints the new item's UUID and vault as JSON; exits with 1 and prints
// nothing when the server stored no item and named none it refused. The
// details come from the second argument or from the file that
// --details-file names, so that secrets need not stand in the argument list
// for every process to see; "-" reads them from standard input, which then
// holds no session token.
Result<int> createItem(Invocation& inv) {
  const std::optional<std::string> detailsFile = inv.CheckFlag("details-file");
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession(detailsFile == "-" ? Invocation::kStdinHoldsData
                                                                           : Invocation::kStdinMayHoldToken));
  const auto positional = inv.Positional();
  if (positional.empty()) return Fail("Missing argument: item type");
  if (detailsFile && positional.size() >= 2)
    return Fail("Item details given twice: as an argument and with --details-file");
  if (!detailsFile && positional.size() < 2) return Fail("Missing argument: item details");
  const std::string& typeName = positional[0];
  if (unicode::EqualFold(typeName, "document"))
    return Fail("To create a Document item, please use the 'create document' command");
  std::string details;
  if (detailsFile) {
    QZ_ASSIGN_OR_RETURN(std::string content, ReadDetailsFile(*detailsFile));
    details = unicode::TrimSpace(content);
  } else {
    details = positional[1];
  }

  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::GetAllVaults(api, keySets.KeySets));
  QZ_ASSIGN_OR_RETURN(auto vault, client::VaultForNewItem(vaults, inv.CheckFlag("vault")));
  auto templates = client::GetTemplates(api);
  if (!templates) return Fail("Unable to build list of item types");
  const protocol::Template* found = client::TemplateWithName(*templates, typeName);
  if (!found) return Fail("Item type \"" + typeName + "\" not found");
  QZ_ASSIGN_OR_RETURN(auto overview, client::ConstructItemOverview(typeName, inv.Flag("title"), inv.Flag("url"),
                                                                   inv.Flag("tags")));

  QZ_ASSIGN_OR_RETURN(auto reply, client::CreateVaultItem(api, *vault, found->UUID, overview, details));
  if (!reply.FailedItems.empty()) return Fail(client::FailedItemError(reply));
  if (reply.UpdatedItems.empty()) return 1;
  ItemOutput out;
  out.UUID = reply.UpdatedItems.begin()->first;
  out.VaultUuid = vault->Vault.UUID;
  PrintLine(json::Encode(out));
  return 0;
}

// Moves the item to the trash; an item already there, or one without a
// trash state, is left as it is and nothing is sent.
Result<int> trashItem(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(auto found,
                      LookUpItem(inv, "Missing argument: item query", inv.CheckFlag("vault").value_or("")));
  if (found.Item.Trashed != protocol::kTrashedNo) return 0;
  found.Item.Trashed = protocol::kTrashedYes;
  QZ_ASSIGN_OR_RETURN(auto reply, client::UpdateVaultItem(found.API, found.Vault, std::move(found.Item)));
  if (!reply.FailedItems.empty()) return Fail(client::FailedItemError(reply));
  return 0;
}

// The current code of the first one-time-password field of the item that
// the query finds, searching all vaults.
Result<int> currentCode(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(auto found, LookUpItem(inv, "Missing argument: item query"));
  QZ_ASSIGN_OR_RETURN(auto body, client::GetQzItem(found.Item, found.Vault.Key));
  const std::string setup = body.GetTOTP();
  if (setup.empty()) return Fail("Item " + found.Query + " does not contain a one-time password");
  QZ_ASSIGN_OR_RETURN(std::string code, client::TOTPCodeOfSetup(setup, found.API.Now().UnixSeconds()));
  PrintLine(code);
  return 0;
}

constexpr Command kRows[] = {
    {.name = "create item",
     .flags = "--account= --session= --vault= --title= --url= --tags= --details-file=",
     .synopsis = "Upload a new item to the Vantrel server.",
     .help = "Usage: qz create item [options]\n"
             "\n"
             "The qz create item command uploads a new item to the Vantrel server.\n"
             "\n"
             "Options:\n"
             "  type            : \"login\" or \"credit card\" or \"identity\", etc\n"
             "  details         : valid JSON (as previously returned by the qz template command and encoded with the "
             "qz encode command)\n"
             "\n"
             "Optional Flags:\n"
             "  --vault=[vault] : name or 26-character UUID of the vault the item should be created in\n"
             "  --title=[title] : a title for the item.\n"
             "  --url=[url]     : the web address for which the item can be filled into (only allowed for Login and "
             "Password item types)\n"
             "  --tags=[tags]   : a comma seperated list of tags to add to the item",
     .run = createItem},
    {.name = "delete item",
     .flags = "--account= --session= --vault=",
     .synopsis = "Trashes an item.",
     .help = "Usage: qz delete item [options]\n"
             "\n"
             "The qz delete item command trashes an item from a Vantrel vault.\n"
             "\n"
             "Options:\n"
             "  query   (example: an 26-character uuid, or a name, or an email address)\n"
             "\n"
             "Optional flags:\n"
             "  --vault=vault that this item should be found in.",
     .run = trashItem},
    {.name = "get item",
     .flags = "--account= --session= --vault= --field=",
     .synopsis = "Get item details.",
     .help = "Usage: qz get item [options]\n"
             "\n"
             "The qz get item command returns item details.\n"
             "\n"
             "Options:\n"
             "  query   (example: an 26-character item uuid, or a item title, or a domain)\n"
             "\n"
             "Optional flags:\n"
             "  --vault=vault that this item should be found in.",
     .run = showItem},
    {.name = "get totp",
     .flags = "--account= --session=",
     .synopsis = "Get time-based one-time password (TOTP).",
     .help = "Usage: qz get totp [options]\n"
             "\n"
             "The qz get totp command returns a RFC 6238 time-based one-time password (TOTP).\n"
             "\n"
             "Options:\n"
             "  an 26-character item uuid, or a item title, or a domain",
     .run = currentCode},
    {.name = "list items",
     .flags = "--account= --session= --vault= --include-trash",
     .synopsis = "Get a list of items.",
     .help = "Usage: qz list items\n"
             "\n"
             "The qz list items command returns a list of items.\n"
             "\n"
             "Optional Flags:\n"
             "  --vault=[vault] : name or 26-character vault UUID\n"
             "  --include-trash : adds trashed items to the item list and adds a 'trashed' field to each item\n"
             "\n"
             "Note:\n"
             "  If the --vault flag is included, then this command returns the items in the\n"
             "  specified vault. Otherwise, this command returns the items from all vaults.",
     .run = listItems},
};

}  // namespace

Result<LookedUpItem> LookUpItem(Invocation& inv, std::string_view missingQuery, std::string_view vaultQuery) {
  QZ_ASSIGN_OR_RETURN(client::API api, inv.OpenSession());
  const auto positional = inv.Positional();
  if (positional.empty()) return Fail(std::string(missingQuery));
  QZ_ASSIGN_OR_RETURN(auto keySets, client::GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::GetAllVaults(api, keySets.KeySets));
  QZ_ASSIGN_OR_RETURN(auto found, client::FindItemWithVaultQuery(api, vaults, positional[0], vaultQuery));
  return LookedUpItem{positional[0], std::move(api), *found.Vault, std::move(found.Item)};
}

constinit const std::span<const Command> kItemCommands = kRows;

}  // namespace qz::command
