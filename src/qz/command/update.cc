// The "update" command: whether a newer version of this program exists.
#include <string>

#include "qz/client/update.h"
#include "qz/command/command_table.h"
#include "qz/json/writer.h"

namespace qz::command {
namespace {

Result<int> update(Invocation& inv) {
  QZ_ASSIGN_OR_RETURN(auto response, client::CheckForUpdate(inv.Services().transport, inv.Flag("beta")));
  // Only the exact value "raw" selects JSON. Another value, be it "friendly" or a misspelling such
  // as "RAW", gives the readable text.
  PrintLine(inv.Flag("output") == "raw" ? json::Encode(response) : client::FormatUpdateResponse(&response));
  return 0;
}

// A flag that update reads belongs in .flags as well: UnreadFlagWarnings compares the typed flags
// with that list, the global flags and the session flags, and warns of the rest.
constexpr Command kRows[] = {
    {.name = "update",
     .flags = "--beta= --output=",
     .synopsis = "Check for new version.",
     .help = "Usage: qz update [flags]\n"
             "\n"
             "The qz update command checks for a new version.\n"
             "\n"
             "Flags:\n"
             "  --beta=[Y|N]             Check for beta versions. Valid values are \"Y\" or \"N\" (no quotes)\n"
             "  --output=[raw|friendly]  Output human-readable string or a JSON struct.",
     .run = update},
};

}  // namespace

constinit const std::span<const Command> kUpdateCommands = kRows;

}  // namespace qz::command
