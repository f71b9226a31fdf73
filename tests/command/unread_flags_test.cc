/*
 * Tests the warnings for flags that nothing would read. UnreadFlagWarnings compares the arguments
 * with the command's declared flags and the global ones, and suggests a close name if there is
 * one.
 */
#include "qz/command/unread_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::command {
namespace {

// The flags are one space-separated string, in which a trailing = marks a flag that takes a value.
constexpr Command kListItems{.name = "list items",
                             .flags = "--account= --session= --vault= --include-trash",
                             .synopsis = "",
                             .help = "",
                             .run = nullptr};
constexpr Command kSignin{
    .name = "signin", .flags = "--output= --shorthand=", .synopsis = "", .help = "", .run = nullptr};

// Matching is by prefix, so --vaults=x passes as --vault. A warning keeps the dashes as typed and
// cuts the value. Repeats count by name: --tittle=a and --tittle=b give one warning, at the place
// of the first.
TEST(UnreadFlagWarnings, NameEachFlagNothingReads) {
  struct Case {
    const char* what;
    // A reference is enough, since the commands are constants that outlive the cases.
    const Command& command;
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  } cases[] = {
      {"the command's own flags and the global ones", kListItems,
       {"--vault=x", "-include-trash", "--log-level=3", "--log-output=1", "--log-file=f", "--help"}, {}},
      {"a longer name that starts with a flag's is read as that flag", kListItems, {"--vaults=x"}, {}},
      {"positional arguments and bare dashes", kListItems, {"query", "-", "--", ""}, {}},
      {"the session's flags count for a command that does not restore one", kSignin, {"--account=a", "--session"}, {}},
      {"a misspelt flag, shown without its value", kListItems, {"--acount=work"},
       {"--acount is not a flag of `list items`; did you mean --account?"}},
      {"a swap of two letters, with one dash", kListItems, {"-vualt=Private"},
       {"-vualt is not a flag of `list items`; did you mean --vault?"}},
      {"a flag of another command has no close one", kListItems, {"--title=x"},
       {"--title is not a flag of `list items`"}},
      {"each flag once, in order", kSignin, {"--tittle=a", "--output=raw", "--x", "--tittle=b"},
       {"--tittle is not a flag of `signin`", "--x is not a flag of `signin`"}},
      {"the closest of several", kSignin, {"--shorthnd=w"},
       {"--shorthnd is not a flag of `signin`; did you mean --shorthand?"}},
      {"a global flag misspelt", kSignin, {"--log-levl=3"},
       {"--log-levl is not a flag of `signin`; did you mean --log-level?"}},
  };
  for (const auto& c : cases) EXPECT_EQ(UnreadFlagWarnings(c.command, c.args), c.warnings) << c.what;
}

}  // namespace
}  // namespace qz::command
