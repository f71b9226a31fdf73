/*
 * Checks the parsing of a verb's arguments against a table of flag specs: Parse gives either a set
 * of flags to query by name or an error whose text is the usage message. PositiveNumber is tested
 * apart, as it checks a single value after parsing.
 */
#include "qz/flag/verb_flags.h"

#include <gtest/gtest.h>

namespace qz::flag {
namespace {

// The first bool says whether the flag takes a value, the second whether it must be given: "db" is
// both, "admin" neither.
const std::vector<VerbFlag> kSpecs{{"db", true, true}, {"name", true, false}, {"admin", false, false}};

TEST(VerbFlagsTest, ReadsBothFlagForms) {
  auto flags = Parse({"--db", "sqlite:x", "--name=A B", "--admin"}, kSpecs);
  ASSERT_TRUE(flags) << flags.error().Text();
  EXPECT_EQ(flags->Get("db"), "sqlite:x");
  EXPECT_EQ(flags->Get("name"), "A B");
  EXPECT_TRUE(flags->Has("admin"));
  EXPECT_EQ(flags->Get("missing", "fallback"), "fallback");
}

TEST(VerbFlagsTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* want;
  };
  const Case cases[] = {
      {{"--name", "x"}, "--db is required"},
      {{"--db", "x", "--bogus", "1"}, "unknown flag --bogus"},
      {{"--db"}, "--db needs a value"},
      {{"--db", "x", "--admin=yes"}, "--admin takes no value"},
      {{"--db", "x", "stray"}, "unexpected argument stray"},
  };
  for (const auto& c : cases) {
    auto flags = Parse(c.args, kSpecs);
    ASSERT_FALSE(flags);
    EXPECT_EQ(flags.error().Text(), c.want);
  }
}

TEST(VerbFlagsTest, PositiveNumbers) {
  EXPECT_EQ(*PositiveNumber("n", "650000", 0x7FFFFFFF), 650000u);
  // The limit is 2147483647, so 2147483648 is the first number too large. "1x" fails because the
  // whole text must be a number.
  for (const char* bad : {"0", "-1", "", "1x", "2147483648"})
    EXPECT_FALSE(PositiveNumber("n", bad, 0x7FFFFFFF)) << bad;
}

}  // namespace
}  // namespace qz::flag
