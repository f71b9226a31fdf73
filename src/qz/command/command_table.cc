#include "qz/command/command_table.h"

namespace qz::command {

// One row per command: its name, its class, which the command's own file
// defines (command.h), and the flags it reads (CommandEntry). The classes
// are named here in qz::command, not in an unnamed namespace. Plain constant
// data: nothing runs before main.
constexpr CommandEntry kCommands[] = {
    {"add", &MakeCommand<class AccessAddCommand>, "--account= --session="},
    {"create", &MakeCommand<class CreateCommand>},
    {"create document", &MakeCommand<class DocumentUploadCommand>, "--account= --session= --vault= --tags= --title="},
    {"create group", &MakeCommand<class CreateGroupCommand>, "--account= --session= --description="},
    {"create item", &MakeCommand<class CreateItemCommand>, "--account= --session= --vault= --title= --url= --tags="},
    {"create vault", &MakeCommand<class CreateVaultCommand>, "--account= --session="},
    {"delete", &MakeCommand<class DeleteCommand>},
    {"delete group", &MakeCommand<class DeleteGroupCommand>, "--account= --session="},
    {"delete item", &MakeCommand<class DeleteItemCommand>, "--account= --session= --vault="},
    {"delete user", &MakeCommand<class DeleteUserCommand>, "--account= --session="},
    {"delete vault", &MakeCommand<class DeleteVaultCommand>, "--account= --session="},
    {"encode", &MakeCommand<class EncodeCommand>},
    {"get", &MakeCommand<class GetCommand>},
    {"get account", &MakeCommand<class AccountCommand>, "--account= --session="},
    {"get document", &MakeCommand<class DocumentDownloadCommand>, "--account= --session="},
    {"get item", &MakeCommand<class ItemCommand>, "--account= --session= --vault="},
    {"get template", &MakeCommand<class TemplateCommand>, "--account= --session="},
    {"get totp", &MakeCommand<class TotpCommand>, "--account= --session="},
    {"get user", &MakeCommand<class UserCommand>, "--account= --session= --me --publickey --fingerprint"},
    {"get vault", &MakeCommand<class VaultCommand>, "--account= --session="},
    {"list", &MakeCommand<class ListCommand>},
    {"list documents", &MakeCommand<class DocumentsCommand>, "--account= --session= --vault="},
    {"list events", &MakeCommand<class EventsCommand>, "--account= --session="},
    {"list groups", &MakeCommand<class GroupsCommand>, "--account= --session="},
    {"list items", &MakeCommand<class ItemsCommand>, "--account= --session= --vault= --include-trash"},
    {"list templates", &MakeCommand<class TemplatesCommand>, "--account= --session="},
    {"list users", &MakeCommand<class UsersCommand>, "--account= --session="},
    {"list vaults", &MakeCommand<class VaultsCommand>, "--account= --session="},
    {"reactivate", &MakeCommand<class ReactivateCommand>, "--account= --session="},
    {"remove", &MakeCommand<class AccessRemoveCommand>, "--account= --session="},
    {"signin", &MakeCommand<class SigninCommand>, "--output= --shorthand="},
    {"signout", &MakeCommand<class SignoutCommand>, "--account= --session="},
    {"suspend", &MakeCommand<class SuspendCommand>, "--account= --session="},
    {"update", &MakeCommand<class UpdateCommand>, "--beta= --output="},
};

std::span<const CommandEntry> CommandTable() { return kCommands; }

}  // namespace qz::command
