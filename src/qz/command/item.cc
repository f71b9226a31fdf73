// The "get item" command.
#include "qz/command/command.h"
#include "qz/client/item/item_crypto.h"
#include "qz/client/item/item_lookup.h"
#include "qz/flag/flag.h"
#include "qz/command/item_output.h"
#include "qz/command/print.h"

namespace qz::command {

// Run prints the JSON that showItem builds, or reports its error; showItem itself writes nothing
// to standard output.
class ItemCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

Result<std::string> showItem(const log::QZLogger& logger, const std::vector<std::string>& args) {
  // A missing --vault becomes an empty vault query, the same as --vault= with no value.
  QZ_ASSIGN_OR_RETURN(auto found, client::item::LookUpItem(logger, args, "Missing argument: item query",
                                                           flag::CheckFlag("vault").value_or("")));
  // A reference into found, so found must outlive the copying below.
  const protocol::VaultItem& item = found.Item;
  ItemDetailsOutput out;
  out.UUID = item.UUID;
  out.VaultUuid = found.Vault.Vault.UUID;
  out.TemplateUuid = item.TemplateUuid;
  out.FaveIndex = item.FaveIndex;
  out.CreatedAt = item.CreatedAt.FormatHuman();
  out.UpdatedAt = item.UpdatedAt.FormatHuman();
  out.ChangerUuid = item.ChangerUuid;
  // Overview and details are decrypted separately with the key of the vault the item was found in.
  // If either fails, the function returns before encoding, so an item is never printed with only
  // one of them.
  QZ_ASSIGN_OR_RETURN(out.Overview.Value, client::item::DecryptOverviewMap(item, found.Vault.Key));
  QZ_ASSIGN_OR_RETURN(out.Details.Value, client::item::DecryptDetailsJson(item, found.Vault.Key));
  return json::Encode(out);
}

}  // namespace

int ItemCommand::Run(const std::vector<std::string>& args) {
  auto out = showItem(*Meta()->Log, args);
  if (!out) return ReturnError(out.error());
  PrintLine(*out);
  return 0;
}

std::string ItemCommand::Synopsis() const { return "Get item details."; }

// The flag described here is the one showItem reads itself; the query is left to LookUpItem, which
// receives the arguments whole.
std::string ItemCommand::Help() const {
  return "Usage: qz get item [options]\n"
         "\n"
         "The qz get item command returns item details.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character item uuid, or a item title, or a domain)\n"
         "\n"
         "Optional flags:\n"
         "  --vault=vault that this item should be found in.";
}

QZ_COMMAND(ItemCommand);

}  // namespace qz::command
