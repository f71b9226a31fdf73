// The container commands "create", "delete", "get" and "list": they answer
// the bare word, and a second word that names no subcommand, with their
// help.
#include "qz/command/command_table.h"

namespace qz::command {
namespace {

constexpr std::string_view kCreateHelp =
    "Use one of the 'create' subcommands available to create an object in your account";
constexpr std::string_view kDeleteHelp =
    "Use one of the 'delete' subcommands available to delete an object in your account";
constexpr std::string_view kGetHelp =
    "Use one of the 'get' subcommands available to get the details for an object in your account";
constexpr std::string_view kListHelp =
    "Use one of the 'list' subcommands available to get a list of objects in your account";

// Ignores the arguments, prints the help text and a line break on standard
// output, and succeeds.
template <const std::string_view& kHelp>
Result<int> printHelp(Invocation&) {
  PrintLine(kHelp);
  return 0;
}

constexpr Command kRows[] = {
    {.name = "create",
     .flags = "",
     .synopsis = "Create a new object in your account.",
     .help = kCreateHelp,
     .run = printHelp<kCreateHelp>},
    {.name = "delete",
     .flags = "",
     .synopsis = "Delete an object in your account.",
     .help = kDeleteHelp,
     .run = printHelp<kDeleteHelp>},
    {.name = "get",
     .flags = "",
     .synopsis = "Get the details of an object in your account.",
     .help = kGetHelp,
     .run = printHelp<kGetHelp>},
    {.name = "list",
     .flags = "",
     .synopsis = "Get a list of objects in your account.",
     .help = kListHelp,
     .run = printHelp<kListHelp>},
};

}  // namespace

constinit const std::span<const Command> kContainerCommands = kRows;

}  // namespace qz::command
