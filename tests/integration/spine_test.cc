/*
 * Runs the real qz without a server and checks standard output, standard error and exit status
 * together. Two tables of cases drive most of it: one compares help, listing, version and
 * container answers byte for byte, the other matches logged errors against a pattern built for the
 * expected number of lines. The failing commands all stop at the missing session, which gives a
 * dependable error for trying out the logging flags. The log file tests then run qz in its
 * runner's home folder and look at the file as well as the streams.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "integration/qz_runner.h"
#include "support/process.h"
#include "support/command_listing.h"

namespace qz::testing {
namespace {

using Args = std::vector<std::string>;

const std::string& kListing = qz::testing::kCommandListing;

// Stands alone as the answer to a bare `get`, with status 0, and is also the first part of its
// help, where kGetSubcommands follows and the status is 1. A change here moves both kinds of case.
const std::string kGetHelp =
    "Use one of the 'get' subcommands available to get the details for an object in your account\n";

const std::string kGetSubcommands =
    "\n"
    "Subcommands:\n"
    "\n"
    "    account     Get get account attributes.\n"
    "    document    Download a document.\n"
    "    item        Get item details.\n"
    "    template    Get item template.\n"
    "    totp        Get time-based one-time password (TOTP).\n"
    "    user        Get user attributes.\n"
    "    vault       Get vault attributes.\n"
    "\n";

const std::string kCreateHelp =
    "Use one of the 'create' subcommands available to create an object in your account\n"
    "\n"
    "Subcommands:\n"
    "\n"
    "    document    Upload a document.\n"
    "    group       Create a new group in your Vantrel account.\n"
    "    item        Upload a new item to the Vantrel server.\n"
    "    vault       Create a new vault on the Vantrel server.\n"
    "\n";

const std::string kGetItemHelp =
    "Usage: qz get item [options]\n"
    "\n"
    "The qz get item command returns item details.\n"
    "\n"
    "Options:\n"
    "  query   (example: an 26-character item uuid, or a item title, or a domain)\n"
    "\n"
    "Optional flags:\n"
    "  --vault=vault that this item should be found in.\n";

const std::string kListItemsHelp =
    "Usage: qz list items\n"
    "\n"
    "The qz list items command returns a list of items.\n"
    "\n"
    "Optional Flags:\n"
    "  --vault=[vault] : name or 26-character vault UUID\n"
    "  --include-trash : adds trashed items to the item list and adds a 'trashed' field to each "
    "item\n"
    "\n"
    "Note:\n"
    "  If the --vault flag is included, then this command returns the items in the\n"
    "  specified vault. Otherwise, this command returns the items from all vaults.\n";

// Ends with an empty line because the help of the command named after the flags follows it
// directly on standard output.
const std::string kMisplacedNotice =
    "Invalid flags before the subcommand. If these flags are for\n"
    "the subcommand, please put them after the subcommand.\n"
    "\n";

// The name becomes part of the gtest test name, so it must be unique in its table and hold only
// letters, digits and underscores.
struct AnswerCase {
  std::string name;
  Args args;
  std::string out;
  int status;
  std::string err = "";  // a flag the command does not read is named there
};

// gtest finds this by the type of its argument, so it has to stay in the namespace of AnswerCase.
// Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// Listings, help, version and container answers: exact standard output,
// nothing on standard error but the warnings of unread flags.
TEST_P(Answers, ExactOutputAndStatus) {
  const AnswerCase& c = GetParam();
  QzRunner qz;
  RunResult r = qz(c.args);
  // All three are EXPECT, not ASSERT, so one failing run reports output, errors and status
  // together.
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

// Only container answers end with status 0; the listing, version and help texts end with 1. The
// cases also fix which rule wins: version over help and over a command, and help over the
// misplaced notice, so `-x get` prints the notice but `-x get item -h` does not. A flag ends the
// command words, which is why `get --vault=x item foo` is answered as plain `get`.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, Answers,
    ::testing::Values(
        AnswerCase{"Bare", {}, kListing, 1},
        AnswerCase{"LongHelp", {"--help"}, kListing, 1},
        AnswerCase{"ShortHelp", {"-h"}, kListing, 1},
        AnswerCase{"SingleDashHelp", {"-help"}, kListing, 1},
        AnswerCase{"Unknown", {"nosuch"}, kListing, 1},
        AnswerCase{"AccessIsNoCommand", {"access", "add", "wendy@example.com", "Shared"}, kListing, 1},
        AnswerCase{"OnlyFlags", {"--log-level=3"}, kListing, 1},
        AnswerCase{"DoubleDashFirst", {"--", "get"}, kListing, 1},
        AnswerCase{"LongVersion", {"--version"}, "0.3\n", 1},
        AnswerCase{"ShortVersion", {"-v"}, "0.3\n", 1},
        AnswerCase{"SingleDashVersion", {"-version"}, "0.3\n", 1},
        AnswerCase{"VersionBeatsCommand", {"-v", "get", "item", "x"}, "0.3\n", 1},
        AnswerCase{"VersionBeatsHelp", {"--help", "--version"}, "0.3\n", 1},
        AnswerCase{"GetContainer", {"get"}, kGetHelp, 0},
        AnswerCase{"GetUnknownSubcommand", {"get", "nosuch"}, kGetHelp, 0},
        AnswerCase{"GetItemsIsGet", {"get", "items"}, kGetHelp, 0},
        AnswerCase{"FlagBetweenWords", {"get", "--vault=x", "item", "foo"}, kGetHelp, 0,
                   "--vault is not a flag of `get`\n"},
        AnswerCase{"CreateContainer", {"create"},
                   "Use one of the 'create' subcommands available to create an object in your "
                   "account\n",
                   0},
        AnswerCase{"DeleteContainer", {"delete", "x"},
                   "Use one of the 'delete' subcommands available to delete an object in your "
                   "account\n",
                   0},
        AnswerCase{"ListContainer", {"list"},
                   "Use one of the 'list' subcommands available to get a list of objects in your "
                   "account\n",
                   0},
        AnswerCase{"GetHelp", {"get", "--help"}, kGetHelp + kGetSubcommands, 1},
        AnswerCase{"HelpBeforeWords", {"-h", "get"}, kGetHelp + kGetSubcommands, 1},
        AnswerCase{"CreateHelp", {"create", "-h"}, kCreateHelp, 1},
        AnswerCase{"GetItemHelp", {"get", "item", "--help"}, kGetItemHelp, 1},
        AnswerCase{"HelpAfterArguments", {"get", "item", "x", "--vault=y", "-help"}, kGetItemHelp, 1},
        AnswerCase{"EncodeHelp", {"encode", "--help"},
                   "\n\tUsage: qz encode\n\t\n\tInput to be encoded will be read from stdin\n"
                   "\tOutput will be base64url encoded bytes of the input string\n\t\n",
                   1},
        AnswerCase{"AddHelpNamesAccess", {"add", "-h"},
                   "Usage: qz access add [user] [vault or group]\n\nThe qz access add command "
                   "gives acces to a vault or group to [user]\n\nOptions:\n  user            : "
                   "email address or UUID of user to grant access to.\n  vault or group  : name or "
                   "UUID of the vault or group to be accessed.\n",
                   1},
        AnswerCase{"MisplacedFlags", {"--log-level=3", "list", "items"}, kMisplacedNotice + kListItemsHelp, 1},
        AnswerCase{"MisplacedOnContainer", {"-x", "get"}, kMisplacedNotice + kGetHelp + kGetSubcommands, 1},
        AnswerCase{"HelpBeatsMisplaced", {"-x", "get", "item", "-h"}, kGetItemHelp, 1}),
    [](const auto& info) { return info.param.name; });

TEST(SigninHelp, ExampleValuesInPlace) {
  QzRunner qz;
  RunResult r = qz({"signin", "--help"});
  EXPECT_EQ(r.status, 1);
  // Only the start, one sentence in the middle and the end are pinned, so text between them can
  // change without failing this test.
  EXPECT_TRUE(r.out.starts_with("Usage: qz signin [options]\n\nExample: \n\n"
                                "> qz signin acme.example.com wendy@example.com "
                                "A3-XXXXXX-XXXXXX-XXXXX-XXXXX-XXXXX-XXXXX\n"))
      << r.out;
  EXPECT_NE(r.out.find("in your shell. Run 'eval $(qz signin [account])' to save your 30 minute "
                       "session token\n"),
            std::string::npos);
  EXPECT_TRUE(r.out.ends_with("  or:\n    eval $(qz signin [your-account-name])\n")) << r.out;
}

// Every command that needs a session fails this way without one.
const std::string kNotSignedIn = "You are not currently signed in. Please run `qz signin --help` for instructions";

// Builds a pattern for the whole text: `before` once, then `count` error lines. With count 0 and
// no `before` the pattern is empty and matches only empty output, so zero also asserts silence.
// Both strings are used as regular expression text, not escaped, so special characters in them
// keep their special meaning.
std::regex ErrorLines(int count, const std::string& message, const std::string& before = "") {
  std::string one = kLogHeader + R"(\(ERROR\) )" + message + "\n";
  std::string all = before;
  for (int i = 0; i < count; ++i) all += one;
  return std::regex(all);
}

struct FailureCase {
  std::string name;
  Args args;
  int outLines;  // error lines on standard output
  int errLines;  // error lines on standard error
  std::string warning = "";  // before them: the flags the command does not read
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Kept apart from Answers because logged lines are matched through kLogHeader as a pattern rather
// than compared exactly.
class CommandFailure : public ::testing::TestWithParam<FailureCase> {};

// A command that fails with a plain error: status 1 and its error logged
// where the logging flags say.
TEST_P(CommandFailure, LoggedWhereTheFlagsSay) {
  const FailureCase& c = GetParam();
  QzRunner qz;
  RunResult r = qz(c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(std::regex_match(r.out, ErrorLines(c.outLines, kNotSignedIn))) << r.out;
  // The warning about unread flags is expected on standard error ahead of the error line, even
  // though the command then fails.
  EXPECT_TRUE(std::regex_match(r.err, ErrorLines(c.errLines, kNotSignedIn, c.warning))) << r.err;
}

// Level 0 or below silences the error but leaves status 1, while 7 and the unreadable `abc` still
// log it. Output 1 moves the line to standard output, and 5 leaves it on standard error. After the
// command words `-v` no longer asks for the version, and after `--` the word `--help` no longer
// asks for help, so both runs reach the session error.
INSTANTIATE_TEST_SUITE_P(
    Logging, CommandFailure,
    ::testing::Values(FailureCase{"Default", {"get", "item", "x"}, 0, 1},
                      FailureCase{"VersionAfterWordsIsArgument", {"get", "item", "-v"}, 0, 1,
                                  "-v is not a flag of `get item`\n"},
                      FailureCase{"HelpAfterDoubleDash", {"get", "item", "x", "--", "--help"}, 0, 1},
                      FailureCase{"LevelZero", {"get", "item", "--log-level=0"}, 0, 0},
                      FailureCase{"NegativeLevel", {"get", "item", "--log-level=-2"}, 0, 0},
                      FailureCase{"UnparsedLevel", {"get", "item", "--log-level=abc"}, 0, 1},
                      FailureCase{"LevelAboveThree", {"get", "item", "--log-level=7"}, 0, 1},
                      FailureCase{"OutputStdout", {"get", "item", "--log-output=1"}, 1, 0},
                      FailureCase{"OutputStdoutVerbose", {"get", "item", "--log-level=3", "--log-output=1"}, 1, 0},
                      FailureCase{"OutputNowhere", {"get", "item", "--log-output=5"}, 0, 1},
                      FailureCase{"SilentOnStdout", {"get", "item", "--log-output=1", "--log-level=0"}, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(LogFile, AppendsToFileAndRepeatsOnStderr) {
  QzRunner qz;
  // Must come before the first run: qz does not create this folder, and without it opening the log
  // fails, as the last test shows.
  std::filesystem::create_directory(qz.home() + "/.qz");
  std::string path = qz.home() + "/.qz/qz.log";
  for (int run = 1; run <= 2; ++run) {
    RunResult r = qz({"get", "item", "x", "--log-output=2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_match(r.err, ErrorLines(1, kNotSignedIn))) << r.err;
    // The run number is also the expected line count: one line after the first run, two after the
    // second. A log truncated on opening would still hold one line and fail the second round.
    EXPECT_TRUE(std::regex_match(ReadFile(path), ErrorLines(run, kNotSignedIn))) << ReadFile(path);
  }
  struct stat info {};
  // An ASSERT, since the mode checked next means nothing if the file could not be read.
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST(LogFile, NamedByFlagAndCreatedEvenWithoutError) {
  QzRunner qz;
  std::string path = qz.home() + "/custom.log";
  RunResult r = qz({"get", "--log-output=2", "--log-file=" + path});
  // A bare `get` succeeds and logs nothing, so the empty file shows that the log is opened at the
  // start and not at the first error. The empty standard error also shows that the logging flags
  // do not count as unread.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kGetHelp);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ReadFile(path), "");
}

TEST(LogFile, UnopenableEndsTheProgram) {
  QzRunner qz;  // the home folder has no .qz folder
  // A failing command, a container answer and the version, which normally print different things,
  // must all stop at the log file with nothing on standard output. So the file is opened before
  // even `--version` is answered.
  for (const Args& args : {Args{"get", "item", "x", "--log-output=2"}, Args{"get", "--log-output=2"},
                           Args{"--version", "--log-output=2"}}) {
    RunResult r = qz(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // This line has a date and time but no (ERROR) mark, so it is spelled out here instead of
    // using ErrorLines.
    std::regex expected(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} open )" + qz.home() +
                        R"(/\.qz/qz\.log: No such file or directory\n)");
    EXPECT_TRUE(std::regex_match(r.err, expected)) << r.err;
  }
}

}  // namespace
}  // namespace qz::testing
