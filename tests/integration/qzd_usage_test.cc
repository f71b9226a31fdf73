// qzd's own help and version: asked for, they go to standard output and
// qzd exits 0; a wrong verb or flag is a usage error on standard error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/process.h"

namespace qz::qzdtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(QzdUsageTest, VersionPrintsTheVersion) {
  testing::RunResult r = testing::Run(testing::QzdBinary(), {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, ::testing::MatchesRegex("[0-9]+(\\.[0-9]+)+\n"));
  EXPECT_EQ(r.err, "");
}

TEST(QzdUsageTest, HelpGoesToStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string shows, hides;  // a line the help holds, and one it leaves out
  };
  const Case cases[] = {
      {{"--help"}, "  qzd serve --listen", ""},
      {{"-h"}, "  qzd mfa duo-decision", ""},
      {{"serve", "--help"}, "  qzd serve --listen", "qzd account create"},
      {{"user", "add", "--email", "a@example.com", "--help"}, "  qzd user add --db", "qzd user list"},
      {{"mfa", "duo", "-h"}, "  qzd mfa duo --db", "qzd mfa duo-decision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    testing::RunResult r = testing::Run(testing::QzdBinary(), c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, StartsWith("Usage:\n"));
    EXPECT_THAT(r.out, HasSubstr(c.shows));
    EXPECT_THAT(r.out, HasSubstr("Every verb takes --key-file FILE"));
    if (!c.hides.empty()) {
      EXPECT_THAT(r.out, Not(HasSubstr(c.hides)));
    }
  }
}

TEST(QzdUsageTest, WrongVerbsAndFlagsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--versions"}, "qzd: unknown verb --versions\n"},
      {{"serve", "--verbose"}, "qzd: unknown flag --verbose\n"},
  };
  for (const Case& c : cases) {
    testing::RunResult r = testing::Run(testing::QzdBinary(), c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith(c.message + "Usage:\n"));
  }
}

}  // namespace
}  // namespace qz::qzdtest
