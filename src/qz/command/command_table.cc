#include "qz/command/command_table.h"

#include <utility>

#include "qz/command/access_add.h"
#include "qz/command/access_remove.h"
#include "qz/command/account.h"
#include "qz/command/create_group.h"
#include "qz/command/create_item.h"
#include "qz/command/create_vault.h"
#include "qz/command/delete_group.h"
#include "qz/command/delete_item.h"
#include "qz/command/delete_user.h"
#include "qz/command/delete_vault.h"
#include "qz/command/document_download.h"
#include "qz/command/document_upload.h"
#include "qz/command/documents.h"
#include "qz/command/encode.h"
#include "qz/command/events.h"
#include "qz/command/groups.h"
#include "qz/command/item.h"
#include "qz/command/items.h"
#include "qz/command/reactivate.h"
#include "qz/command/signin.h"
#include "qz/command/signout.h"
#include "qz/command/suspend.h"
#include "qz/command/template.h"
#include "qz/command/templates.h"
#include "qz/command/top_level.h"
#include "qz/command/totp.h"
#include "qz/command/update.h"
#include "qz/command/user.h"
#include "qz/command/users.h"
#include "qz/command/vault.h"
#include "qz/command/vaults.h"

namespace qz::command {
namespace {

template <class T>
std::unique_ptr<Command> Make(std::shared_ptr<CommandMeta> meta) {
  return std::make_unique<T>(std::move(meta));
}

// Plain constant data: nothing runs before main.
constexpr CommandEntry kCommands[] = {
    {"add", &Make<AccessAddCommand>},
    {"create", &Make<CreateCommand>},
    {"create document", &Make<DocumentUploadCommand>},
    {"create group", &Make<CreateGroupCommand>},
    {"create item", &Make<CreateItemCommand>},
    {"create vault", &Make<CreateVaultCommand>},
    {"delete", &Make<DeleteCommand>},
    {"delete group", &Make<DeleteGroupCommand>},
    {"delete item", &Make<DeleteItemCommand>},
    {"delete user", &Make<DeleteUserCommand>},
    {"delete vault", &Make<DeleteVaultCommand>},
    {"encode", &Make<EncodeCommand>},
    {"get", &Make<GetCommand>},
    {"get account", &Make<AccountCommand>},
    {"get document", &Make<DocumentDownloadCommand>},
    {"get item", &Make<ItemCommand>},
    {"get template", &Make<TemplateCommand>},
    {"get totp", &Make<TotpCommand>},
    {"get user", &Make<UserCommand>},
    {"get vault", &Make<VaultCommand>},
    {"list", &Make<ListCommand>},
    {"list documents", &Make<DocumentsCommand>},
    {"list events", &Make<EventsCommand>},
    {"list groups", &Make<GroupsCommand>},
    {"list items", &Make<ItemsCommand>},
    {"list templates", &Make<TemplatesCommand>},
    {"list users", &Make<UsersCommand>},
    {"list vaults", &Make<VaultsCommand>},
    {"reactivate", &Make<ReactivateCommand>},
    {"remove", &Make<AccessRemoveCommand>},
    {"signin", &Make<SigninCommand>},
    {"signout", &Make<SignoutCommand>},
    {"suspend", &Make<SuspendCommand>},
    {"update", &Make<UpdateCommand>},
};

}  // namespace

std::span<const CommandEntry> CommandTable() { return kCommands; }

}  // namespace qz::command
