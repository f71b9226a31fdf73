/*
 * Runs the real `qz encode` on piped text, on files and on input it cannot read, and checks exit
 * status, standard output and standard error each time. The cases show lines being read up to the
 * first empty one, trimmed, joined without a separator and printed as unpadded base64url with one
 * line break. Piped inputs come from a parameter table; the plain tests cover flags,
 * --details-file and failures, where standard output has to stay empty.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>

#include "integration/qz_runner.h"
#include "qz/base64/base64.h"
#include "support/process.h"

namespace qz::testing {
namespace {

struct EncodeCase {
  std::string name;
  std::string input;
  std::string out;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EncodeCase. Failures then show the case's name instead of a dump of its strings, one of them
// over 4000 characters long.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

RunOptions Piped(std::string input) {
  RunOptions options;
  options.input = std::move(input);
  return options;
}

// Standard input that is no pipe: /dev/null.
RunOptions NoPipe() {
  RunOptions options;
  options.stdinKind = Stdin::kNull;
  return options;
}

// Instantiated as Pipes/Encode, so the plain TESTs named Encode below form a separate suite
// without a parameter.
class Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, PipedTextToBase64URL) {
  QzRunner qz;
  RunResult r = qz({"encode"}, Piped(GetParam().input));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.err, "");
}

// " \tab \n cd\t\n" gives "ab" and "cd", joined to "abcd", hence YWJjZA. An empty pipe and an
// empty first line both succeed with a bare line break. The names become parts of test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Pipes, Encode,
    ::testing::Values(EncodeCase{"ThreeLinesSecondEmpty", "abc\n\ndef\n", "YWJj\n"},
                      EncodeCase{"BlanksTrimmed", " \tab \n cd\t\n", "YWJjZA\n"},
                      EncodeCase{"ItemJson",
                                 "{\n  \"type\": \"login\",\n  \"title\": \"x\"\n}\n",
                                 "eyJ0eXBlIjogImxvZ2luIiwidGl0bGUiOiAieCJ9\n"},
                      EncodeCase{"NoFinalLineBreak", "{\"a\": 1}", "eyJhIjogMX0\n"},
                      EncodeCase{"EmptyPipe", "", "\n"},
                      // One line of item JSON longer than a read keeps the space
                      // where the first read ends.
                      EncodeCase{"LongLineKeepsItsSpaces", "{\"notesPlain\":\"" + std::string(4080, 'x') + " y z\"}\n",
                                 base64::RawURLEncode("{\"notesPlain\":\"" + std::string(4080, 'x') + " y z\"}") + "\n"},
                      EncodeCase{"EmptyFirstLine", "\nabc\n", "\n"}),
    [](const auto& info) { return info.param.name; });

TEST(Encode, ArgumentsAndFlagsIgnored) {
  QzRunner qz;
  RunResult r = qz({"encode", "extra", "--vault=x"}, Piped("abc\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "YWJj\n");
  // The unknown flag is only reported and the status stays 0; the extra argument is not mentioned
  // at all.
  EXPECT_EQ(r.err, "--vault is not a flag of `encode`\n");
}

// --details-file is read as a pipe is, a line at a time up to the first
// empty one; "-" reads standard input even when it is no pipe.
TEST(Encode, DetailsFromAFile) {
  QzRunner qz;
  TempDir files;
  // "abc" and "de" are joined to "abcde", which is YWJjZGU; "fg" lies past the empty line and is
  // left out.
  WriteFile(files.path() + "/item", " abc \n de\n\nfg\n");
  const struct {
    std::string what;
    std::vector<std::string> args;
    RunOptions options;
    std::string out;
  } cases[] = {
      {"a file, ignoring what is piped", {"encode", "--details-file=" + files.path() + "/item"}, Piped("xyz\n"),
       "YWJjZGU\n"},
      {"standard input, a pipe", {"encode", "--details-file=-"}, Piped("abc\n"), "YWJj\n"},
      {"standard input, no pipe", {"encode", "--details-file=-"}, NoPipe(), "\n"},
  };
  for (const auto& c : cases) {
    RunResult r = qz(c.args, c.options);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
  const struct {
    std::string flag, message;
  } refused[] = {
      {"--details-file=" + files.path() + "/nosuch", "open " + files.path() + "/nosuch: No such file or directory"},
      {"--details-file=" + files.path(), "read " + files.path() + ": Is a directory"},
      {"--details-file=", "Flag --details-file needs the path of a file, or - for standard input"},
  };
  for (const auto& c : refused) {
    // Good input is piped each time, so an empty output shows that a bad file does not make the
    // command fall back to the pipe.
    RunResult r = qz({"encode", c.flag}, Piped("abc\n"));
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(kLogHeader + R"(\(ERROR\) )" + c.message + "\n"))) << r.err;
  }
}

// Input that is no pipe, or a pipe whose read fails, fails the command
// with nothing on standard output.
TEST(Encode, UnreadableInputFailsAndPrintsNothing) {
  const struct {
    Stdin kind;
    std::string message;
  } cases[] = {
      {Stdin::kNull, "No input found in pipe"},
      {Stdin::kUnreadablePipe, "Unable to read the piped input: Bad file descriptor"},
  };
  for (const auto& c : cases) {
    QzRunner qz;
    RunOptions options;
    options.stdinKind = c.kind;
    RunResult r = qz({"encode"}, options);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    std::regex line(kLogHeader + R"(\(ERROR\) )" + c.message + "\n");
    // regex_match has to cover all of standard error, so a second line would fail the test.
    EXPECT_TRUE(std::regex_match(r.err, line)) << r.err;
  }
}

}  // namespace
}  // namespace qz::testing
