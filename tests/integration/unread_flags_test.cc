// Flags a command does not read, with the real qz against a real qzd: the
// command runs as without them, and standard error names each one with the
// flag that was probably meant.
#include <gtest/gtest.h>

#include "integration/vault_fixture.h"

namespace qz::testing {
namespace {

class UnreadFlagsTest : public VaultTest {};

TEST_F(UnreadFlagsTest, AreIgnoredAndNamedOnStandardError) {
  ASSERT_EQ(Qz({"create", "item", "password", "{}", "--title=Wifi"}).status, 0);
  const struct {
    std::vector<std::string> args, unread;
    std::string warnings;
  } cases[] = {
      {{"list", "vaults"}, {"--acount=work"}, "--acount is not a flag of `list vaults`; did you mean --account?\n"},
      {{"get", "item", "Wifi"}, {"-vualt=Elsewhere", "--title=x", "--vualt=again"},
       "-vualt is not a flag of `get item`; did you mean --vault?\n"
       "--title is not a flag of `get item`\n"
       "--vualt is not a flag of `get item`; did you mean --vault?\n"},
      // Known flags, global ones included, beside one whose value is a
      // secret, which is never shown.
      {{"list", "items", "--include-trash", "--log-level=1"}, {"--pasword=hunter2"},
       "--pasword is not a flag of `list items`\n"},
  };
  for (const auto& c : cases) {
    RunResult without = Qz(c.args);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), c.unread.begin(), c.unread.end());
    RunResult with = Qz(args);
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.out, without.out) << c.warnings;
    EXPECT_EQ(without.err, "");
    EXPECT_EQ(with.err, c.warnings);
  }
}

}  // namespace
}  // namespace qz::testing
