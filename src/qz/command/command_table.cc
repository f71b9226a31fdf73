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

// Plain constant data: nothing runs before main. The third column lists the
// flags each command reads (CommandEntry).
constexpr CommandEntry kCommands[] = {
    {"add", &Make<AccessAddCommand>, "--account= --session="},
    {"create", &Make<CreateCommand>},
    {"create document", &Make<DocumentUploadCommand>, "--account= --session= --vault= --tags= --title="},
    {"create group", &Make<CreateGroupCommand>, "--account= --session= --description="},
    {"create item", &Make<CreateItemCommand>, "--account= --session= --vault= --title= --url= --tags="},
    {"create vault", &Make<CreateVaultCommand>, "--account= --session="},
    {"delete", &Make<DeleteCommand>},
    {"delete group", &Make<DeleteGroupCommand>, "--account= --session="},
    {"delete item", &Make<DeleteItemCommand>, "--account= --session= --vault="},
    {"delete user", &Make<DeleteUserCommand>, "--account= --session="},
    {"delete vault", &Make<DeleteVaultCommand>, "--account= --session="},
    {"encode", &Make<EncodeCommand>},
    {"get", &Make<GetCommand>},
    {"get account", &Make<AccountCommand>, "--account= --session="},
    {"get document", &Make<DocumentDownloadCommand>, "--account= --session="},
    {"get item", &Make<ItemCommand>, "--account= --session= --vault="},
    {"get template", &Make<TemplateCommand>, "--account= --session="},
    {"get totp", &Make<TotpCommand>, "--account= --session="},
    {"get user", &Make<UserCommand>, "--account= --session= --me --publickey --fingerprint"},
    {"get vault", &Make<VaultCommand>, "--account= --session="},
    {"list", &Make<ListCommand>},
    {"list documents", &Make<DocumentsCommand>, "--account= --session= --vault="},
    {"list events", &Make<EventsCommand>, "--account= --session="},
    {"list groups", &Make<GroupsCommand>, "--account= --session="},
    {"list items", &Make<ItemsCommand>, "--account= --session= --vault= --include-trash"},
    {"list templates", &Make<TemplatesCommand>, "--account= --session="},
    {"list users", &Make<UsersCommand>, "--account= --session="},
    {"list vaults", &Make<VaultsCommand>, "--account= --session="},
    {"reactivate", &Make<ReactivateCommand>, "--account= --session="},
    {"remove", &Make<AccessRemoveCommand>, "--account= --session="},
    {"signin", &Make<SigninCommand>, "--output= --shorthand="},
    {"signout", &Make<SignoutCommand>, "--account= --session="},
    {"suspend", &Make<SuspendCommand>, "--account= --session="},
    {"update", &Make<UpdateCommand>, "--beta= --output="},
};

}  // namespace

std::span<const CommandEntry> CommandTable() { return kCommands; }

}  // namespace qz::command
