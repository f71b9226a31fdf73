// The "create item" command.
#include "qz/command/command.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/item/item_changes.h"
#include "qz/client/session/init.h"
#include "qz/client/templates/get_templates.h"
#include "qz/client/templates/item_overview.h"
#include "qz/client/templates/item_types.h"
#include "qz/client/vault/vault_requests.h"
#include "qz/command/item_output.h"
#include "qz/command/print.h"
#include "qz/flag/flag.h"
#include "qz/json/writer.h"
#include "qz/unicode/case_folding.h"

namespace qz::command {

class CreateItemCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// The new item's UUID and vault as JSON; nothing when the server stored no
// item and named none it refused.
Result<std::optional<std::string>> createItem(const log::QZLogger& logger, const std::vector<std::string>& args) {
  // The session comes first, so a failure to restore it is reported even when arguments are
  // missing too.
  QZ_ASSIGN_OR_RETURN(auto restored, client::session::Init(logger));
  const client::session::QzSession& session = restored.Session;
  const auto positional = flag::ArgsNoFlags(args);
  // The two checks tell a missing type from missing details. A type of two words must be one
  // argument: unquoted, credit card would give "credit" as the type and "card" as the details.
  if (positional.empty()) return Fail("Missing argument: item type");
  if (positional.size() < 2) return Fail("Missing argument: item details");
  const std::string& typeName = positional[0];
  // The comparison ignores case, so "Document" and "DOCUMENT" are turned away as well, before
  // anything is requested for the vaults or templates.
  if (unicode::EqualFold(typeName, "document"))
    return Fail("To create a Document item, please use the 'create document' command");

  // The key sets are needed to read the vault list, from which the target vault is then chosen.
  QZ_ASSIGN_OR_RETURN(auto keySets, client::account::GetKeySets(logger, session));
  QZ_ASSIGN_OR_RETURN(auto vaults, client::vault::GetAllVaults(logger, session, keySets.KeySets));
  // CheckFlag rather than GetFlag, so that the choice can tell an absent --vault from one given
  // without a value.
  QZ_ASSIGN_OR_RETURN(auto vault, client::vault::VaultForNewItem(vaults, flag::CheckFlag("vault")));
  // Not unwrapped with the macro: whatever went wrong in fetching the templates is replaced by one
  // fixed message.
  auto templates = client::templates::GetTemplates(logger, session);
  if (!templates) return Fail("Unable to build list of item types");
  // Null when no template has this name. The templates must stay alive until the UUID has been
  // used below.
  const protocol::Template* found = client::templates::TemplateWithName(*templates, typeName);
  if (!found) return Fail("Item type \"" + typeName + "\" not found");
  // The type name goes along with the flags because it has a say in which are accepted: a url is
  // only allowed for some types.
  QZ_ASSIGN_OR_RETURN(auto overview, client::templates::ConstructItemOverview(
                                         typeName, flag::GetFlag("title"), flag::GetFlag("url"), flag::GetFlag("tags")));

  QZ_ASSIGN_OR_RETURN(auto reply, client::item::CreateVaultItem(logger, session, *vault, found->UUID, overview,
                                                                positional[1]));
  // The request can succeed while the item is refused, so refusals are looked for first; otherwise
  // they would pass for the silent empty result below.
  if (!reply.FailedItems.empty()) return std::unexpected(client::item::FailedItemError(reply));
  // A success without a value, which Run turns into exit status 1 with no message.
  if (reply.UpdatedItems.empty()) return std::optional<std::string>();
  ItemOutput out;
  // One item was sent, so the first entry is the new one; its key is the UUID.
  out.UUID = reply.UpdatedItems.begin()->first;
  out.VaultUuid = vault->Vault.UUID;
  return std::optional<std::string>(json::Encode(out));
}

}  // namespace

int CreateItemCommand::Run(const std::vector<std::string>& args) {
  auto out = createItem(*Meta()->Log, args);
  // Two layers to take apart: the outer one holds an error to report, the inner one says whether
  // there is anything to print.
  if (!out) return ReturnError(out.error());
  if (!*out) return 1;
  PrintLine(**out);
  return 0;
}

std::string CreateItemCommand::Synopsis() const {
  return "Upload a new item to the Vantrel server.";
}

std::string CreateItemCommand::Help() const {
  return "Usage: qz create item [options]\n"
         "\n"
         "The qz create item command uploads a new item to the Vantrel server.\n"
         "\n"
         "Options:\n"
         "  type            : \"login\" or \"credit card\" or \"identity\", etc\n"
         "  details         : valid JSON (as previously returned by the qz template command and encoded with the qz encode command)\n"
         "\n"
         "Optional Flags:\n"
         "  --vault=[vault] : name or 26-character UUID of the vault the item should be created in\n"
         "  --title=[title] : a title for the item.\n"
         "  --url=[url]     : the web address for which the item can be filled into (only allowed for Login and Password item types)\n"
         "  --tags=[tags]   : a comma seperated list of tags to add to the item";
}

QZ_COMMAND(CreateItemCommand);

}  // namespace qz::command
