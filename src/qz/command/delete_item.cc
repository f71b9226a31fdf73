// The "delete item" command.
#include "qz/command/command.h"
#include "qz/client/item/item_changes.h"
#include "qz/client/item/item_lookup.h"
#include "qz/flag/flag.h"
#include "qz/protocol/vault_item.h"

namespace qz::command {

class DeleteItemCommand : public Command {
 public:
  using Command::Command;

  int Run(const std::vector<std::string>& args) override;
  std::string Help() const override;
  std::string Synopsis() const override;
};

namespace {

// Moves the item to the trash; an item already there, or one without a
// trash state, is left as it is and nothing is sent.
Status trashItem(const log::QZLogger& logger, const std::vector<std::string>& args) {
  // The lookup also yields the session and the vault, which the update below needs, so no session
  // is restored here. It is given the text of the error for a missing query. An absent --vault and
  // one without a value both arrive as an empty string.
  QZ_ASSIGN_OR_RETURN(auto found, client::item::LookUpItem(logger, args, "Missing argument: item query",
                                                           flag::CheckFlag("vault").value_or("")));
  if (found.Item.Trashed != protocol::kTrashedNo) return {};
  // This changes only the local copy; the trash state reaches the server with the update that
  // follows.
  found.Item.Trashed = protocol::kTrashedYes;
  // The item is moved into the call, so found.Item must not be read afterwards.
  QZ_ASSIGN_OR_RETURN(auto reply, client::item::UpdateVaultItem(logger, found.Session, found.Vault,
                                                                std::move(found.Item)));
  // A reply can arrive without an error and still list the item as refused, so both must be
  // checked before reporting success.
  if (!reply.FailedItems.empty()) return std::unexpected(client::item::FailedItemError(reply));
  return {};
}

}  // namespace

int DeleteItemCommand::Run(const std::vector<std::string>& args) {
  // An item that needed no change also ends here with status 0, without output.
  if (auto done = trashItem(*Meta()->Log, args); !done) return ReturnError(done.error());
  return 0;
}

std::string DeleteItemCommand::Synopsis() const { return "Trashes an item."; }

std::string DeleteItemCommand::Help() const {
  return "Usage: qz delete item [options]\n"
         "\n"
         "The qz delete item command trashes an item from a Vantrel vault.\n"
         "\n"
         "Options:\n"
         "  query   (example: an 26-character uuid, or a name, or an email address)\n"
         "\n"
         "Optional flags:\n"
         "  --vault=vault that this item should be found in.";
}

QZ_COMMAND(DeleteItemCommand);

}  // namespace qz::command
