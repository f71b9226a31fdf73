// The table of the program's commands: the rows of each area, each defined
// at the end of its area's file, gathered into one table.
#pragma once

#include <span>

#include "qz/command/command.h"

namespace qz::command {

extern const std::span<const Command> kAccessCommands;     // access.cc
extern const std::span<const Command> kAccountCommands;    // account.cc
extern const std::span<const Command> kContainerCommands;  // containers.cc
extern const std::span<const Command> kDocumentCommands;   // documents.cc
extern const std::span<const Command> kGroupCommands;      // groups.cc
extern const std::span<const Command> kItemCommands;       // items.cc
extern const std::span<const Command> kPeopleCommands;     // people.cc
extern const std::span<const Command> kSigninCommands;     // signin.cc
extern const std::span<const Command> kTemplateCommands;   // templates.cc
extern const std::span<const Command> kUpdateCommands;     // update.cc
extern const std::span<const Command> kVaultCommands;      // vaults.cc

// Every command of the program, in byte order of their names.
std::span<const Command> CommandTable();

}  // namespace qz::command
