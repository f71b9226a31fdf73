/*
 * Joins the rows of the separate command areas into one sorted table.
 */
#include "qz/command/command_table.h"

#include <algorithm>
#include <vector>

namespace qz::command {

std::span<const Command> CommandTable() {
  // Built on the first call and never changed afterwards, so the returned span stays valid for
  // later callers.
  static const std::vector<Command> table = [] {
    std::vector<Command> all;
    for (std::span<const Command> area :
         {kAccessCommands, kAccountCommands, kContainerCommands, kDocumentCommands, kGroupCommands, kItemCommands,
          kPeopleCommands, kSigninCommands, kTemplateCommands, kUpdateCommands, kVaultCommands})
      all.insert(all.end(), area.begin(), area.end());
    std::ranges::sort(all, {}, &Command::name);
    return all;
  }();
  return table;
}

}  // namespace qz::command
