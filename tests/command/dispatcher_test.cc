/*
 * Tests the step from raw arguments to a decision. ScanArguments splits the arguments into a
 * command name, its arguments and the help, version and misplaced-flag findings;
 * Dispatcher::Decide turns these into either a command to run or a text with a status. One test
 * then runs a chosen command up to its session check, and the last one pins the contents of the
 * command table.
 */
#include "qz/command/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qz/client/session_store.h"
#include "qz/command/command_table.h"
#include "qz/flag/flag.h"
#include "qz/log/qz_logger.h"
#include "support/command_listing.h"

namespace qz::command {
namespace {

using Args = std::vector<std::string>;

// The trailing members have defaults, so a case spells out just the requests it expects.
struct ScanCase {
  std::string name;
  Args args;
  std::string command;
  Args commandArgs;
  bool help = false;
  bool version = false;
  Args misplaced = {};
};

class Scan : public ::testing::TestWithParam<ScanCase> {};

// Flags are judged by where they stand. Before the command, help and version forms are taken out
// and recorded, and other flags, even a lone dash, count as misplaced. After it, flags stay in the
// arguments; --help there also sets help, but --version does not set version. A "--" ends the
// scan, so a --help behind it is a plain argument.
TEST_P(Scan, FindsCommandAndRequests) {
  const ScanCase& c = GetParam();
  ScannedArguments inv = ScanArguments(c.args, CommandTable());
  EXPECT_EQ(inv.name, c.command);
  EXPECT_EQ(inv.args, c.commandArgs);
  EXPECT_EQ(inv.help, c.help);
  EXPECT_EQ(inv.version, c.version);
  EXPECT_EQ(inv.misplacedFlags, c.misplaced);
}

// The longest table name that ends at a word boundary wins: "get item foo" gives "get item", but
// "get items" gives "get" with "items" as its argument. A flag or an empty argument between the
// words also ends the name. An unknown first word is still returned as the name. Words may share
// one argument, and an argument in which the name ends is used up whole: "get", "item x", "y"
// leaves just "y".
INSTANTIATE_TEST_SUITE_P(
    Arguments, Scan,
    ::testing::Values(
        ScanCase{"Nothing", {}, "", {}},
        ScanCase{"OneWord", {"encode"}, "encode", {}},
        ScanCase{"TwoWords", {"get", "item", "foo"}, "get item", {"foo"}},
        ScanCase{"NoWordBoundary", {"get", "items"}, "get", {"items"}},
        ScanCase{"FlagBetweenWords", {"get", "--vault=x", "item", "foo"}, "get", {"--vault=x", "item", "foo"}},
        ScanCase{"FlagsAfterWords", {"list", "items", "--vault=x", "-v"}, "list items", {"--vault=x", "-v"}},
        ScanCase{"UnknownFirstWord", {"access", "add", "u", "v"}, "access", {"add", "u", "v"}},
        ScanCase{"UnknownSecondWord", {"get", "nosuch"}, "get", {"nosuch"}},
        ScanCase{"HelpAnywhere", {"get", "item", "x", "--help"}, "get item", {"x", "--help"}, true},
        ScanCase{"HelpForms", {"-h", "-help", "get"}, "get", {}, true},
        ScanCase{"VersionBefore", {"-v", "get", "item", "x"}, "get item", {"x"}, false, true},
        ScanCase{"VersionForms", {"-version"}, "", {}, false, true},
        ScanCase{"VersionAfterIsArgument", {"get", "item", "--version"}, "get item", {"--version"}},
        ScanCase{"Misplaced", {"--log-level=3", "list", "items"}, "list items", {}, false, false, {"--log-level=3"}},
        ScanCase{"DoubleDashEndsScan", {"get", "item", "x", "--", "--help"}, "get item", {"x", "--", "--help"}},
        ScanCase{"DoubleDashBeforeWords", {"--", "get"}, "", {}},
        ScanCase{"LoneDashIsMisplaced", {"-", "get"}, "get", {}, false, false, {"-"}},
        ScanCase{"EmptyArgumentsSkipped", {"", "get", "", "item"}, "get", {"", "item"}},
        ScanCase{"WordsInOneArgument", {"get item", "x"}, "get item", {"x"}},
        ScanCase{"NameEndsInsideArgument", {"get", "item x", "y"}, "get item", {"y"}},
        ScanCase{"ThreeWordsText", {"list", "vaults", "vaults"}, "list vaults", {"vaults"}}),
    [](const auto& info) { return info.param.name; });

// The dispatcher's answer with the real table.
Dispatch Decide(Args args) { return Dispatcher("qz", "0.3", CommandTable()).Decide(args); }

const std::string& kListing = qz::testing::kCommandListing;

// Version wins over the command, even an unknown one. The notice about misplaced flags comes
// before the answer when a known command follows them, but not when help was asked for, and the
// bare listing has no notice.
TEST(Dispatcher, ListingVersionAndHelpAnswers) {
  const std::string listHelp =
      "Use one of the 'list' subcommands available to get a list of objects in your account\n"
      "\n"
      "Subcommands:\n"
      "\n"
      "    documents    Get a list of documents.\n"
      "    events       Get audit events.\n"
      "    groups       Get a list of groups.\n"
      "    items        Get a list of items.\n"
      "    templates    Get a list of templates.\n"
      "    users        Get a list of users.\n"
      "    vaults       Get a list of vaults.\n"
      "\n";
  const std::string notice =
      "Invalid flags before the subcommand. If these flags are for\n"
      "the subcommand, please put them after the subcommand.\n\n";
  struct Case {
    Args args;
    std::string out;
  } cases[] = {
      {{}, kListing},
      {{"--help"}, kListing},
      {{"nosuch", "--help"}, kListing},
      {{"-x"}, kListing},
      {{"--version", "nosuch"}, "0.3\n"},
      {{"-v", "get", "item", "x"}, "0.3\n"},
      {{"list", "-h"}, listHelp},
      {{"--log-level=3", "list"}, notice + listHelp},
      {{"--log-level=3", "list", "groups"}, notice + "Usage: qz list groups\n"},
      {{"-x", "list", "groups", "--help"}, "Usage: qz list groups\n"},
  };
  for (const auto& c : cases) {
    Dispatch d = Decide(c.args);
    EXPECT_EQ(d.command, nullptr);
    // These answers run nothing, and they share status 1, help and version included.
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.text, c.out);
  }
}

// A transport that must not be reached.
class NoTransport final : public transport::Transport {
 protected:
  // Fails the test at once and also returns an error, so the caller can still finish.
  Result<transport::HTTPResponse> Send(const transport::HTTPRequest&, const transport::BodySink*) override {
    ADD_FAILURE() << "a request was sent";
    return Fail("no transport");
  }
};

TEST(Dispatcher, RunsTheCommandWithItsArguments) {
  // The --help behind "--" belongs to the command, so this must run the command and not print its
  // help.
  Dispatch d = Decide({"delete", "vault", "x", "--", "--help"});
  ASSERT_NE(d.command, nullptr);
  EXPECT_EQ(d.command->name, "delete vault");
  EXPECT_EQ(d.args, (Args{"x", "--", "--help"}));
  EXPECT_EQ(d.text, "");

  // The command runs: it looks for a session first and finds none.
  flag::SetArgs({"qz", "delete", "vault", "x"});
  // The flag state is global to the process, so the command's flags have to be declared before it
  // runs.
  flag::SetDeclaredFlags(d.command->flags);
  NoTransport transport;
  auto logger = log::NewLogger(nullptr, log::LogFlags{});
  Invocation inv(d.args, client::Services{transport, client::SystemClock(), *logger});
  auto outcome = d.command->run(inv);
  // Cleared before the assertions, since a failing ASSERT returns early and would leave these
  // arguments to later tests.
  flag::SetArgs({});
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().Text(), client::kNotSignedIn);
}

// The names are in sorted order, with a group such as "get" ahead of its subcommands. The
// comparison is exact, so adding or removing a command means changing this list too.
TEST(CommandTable, HoldsTheProgramsNames) {
  std::vector<std::string> names;
  for (const auto& entry : CommandTable()) names.emplace_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "add",           "create",         "create document", "create group",
                       "create item",   "create vault",   "delete",          "delete group",
                       "delete item",   "delete user",    "delete vault",    "encode",
                       "get",           "get account",    "get document",    "get item",
                       "get template",  "get totp",       "get user",        "get vault",
                       "list",          "list documents", "list events",     "list groups",
                       "list items",    "list templates", "list users",      "list vaults",
                       "reactivate",    "remove",         "signin",          "signout",
                       "suspend",       "update"}));
  // Groups need a run function, synopsis and help as well, not just the commands under them.
  for (const auto& command : CommandTable()) {
    EXPECT_NE(command.run, nullptr) << command.name;
    EXPECT_FALSE(command.synopsis.empty()) << command.name;
    EXPECT_FALSE(command.help.empty()) << command.name;
  }
}

}  // namespace
}  // namespace qz::command
