/*
 * Checks flag lookup over an argument list that the functions share: SetArgs installs it, and
 * GetFlag, CheckFlag and Args read it without being handed it. A test that looks names up
 * therefore installs its own list first, or it would read the one left by an earlier test.
 * SetDeclaredFlags narrows the lookup to the names it is given; it has to follow SetArgs, because
 * a new list lifts the narrowing again. ArgsNoFlags works on its parameter alone and needs no such
 * setup.
 */
#include "qz/flag/flag.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qz::flag {
namespace {

struct FlagCase {
  std::string name;
  std::vector<std::string> args;  // after the program path
  std::string flag;
  std::string getFlag;
  // Empty when no argument matches, but "" for a flag without a value. GetFlag gives "" for both,
  // so only CheckFlag tells them apart. With {"--vault", "--vault=A"} GetFlag passes over the bare
  // flag and gives "A", while CheckFlag stops at it and gives "".
  std::optional<std::string> checkFlag;
};

class FlagLookup : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagLookup, GetFlagAndCheckFlag) {
  const FlagCase& c = GetParam();
  std::vector<std::string> args{"/usr/bin/qz"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  SetArgs(args);
  EXPECT_EQ(GetFlag(c.flag), c.getFlag);
  EXPECT_EQ(CheckFlag(c.flag), c.checkFlag);
}

// gtest builds the test names from the case names, so each must be unique and hold no spaces or
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Syntax, FlagLookup,
    ::testing::Values(
        FlagCase{"DoubleDash", {"get", "item", "x", "--vault=Personal"}, "vault", "Personal", "Personal"},
        FlagCase{"SingleDash", {"list", "items", "-vault=x"}, "vault", "x", "x"},
        FlagCase{"PrefixOfLongerName", {"--vaults=x"}, "vault", "x", "x"},
        FlagCase{"SpaceIsNoValue", {"--vault", "x"}, "vault", "", ""},
        FlagCase{"CheckStopsAtFirst", {"--vault", "--vault=A"}, "vault", "A", ""},
        FlagCase{"FirstWithValueWins", {"--vault=A", "--vault=B"}, "vault", "A", "A"},
        FlagCase{"EqualsInValue", {"--output=raw=1"}, "output", "raw=1", "raw=1"},
        FlagCase{"EmptyValue", {"--title="}, "title", "", ""},
        FlagCase{"Absent", {"get", "item", "x"}, "vault", "", std::nullopt},
        FlagCase{"TripleDashIsNotTheName", {"---vault=x"}, "vault", "", std::nullopt},
        FlagCase{"NoDashIsNotAFlag", {"vault=x"}, "vault", "", std::nullopt},
        FlagCase{"AfterDoubleDash", {"get", "item", "--", "--vault=y"}, "vault", "y", "y"},
        FlagCase{"CommandWordsSearched", {"-me", "get", "user"}, "me", "", ""},
        FlagCase{"CaseMatters", {"--Vault=x"}, "vault", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(ArgsNoFlags, KeepsEverythingNotBeginningWithDash) {
  // A lone "-" counts as a flag and is dropped; the empty string does not begin with a dash and
  // stays.
  EXPECT_EQ(ArgsNoFlags({"a", "", "-", "b", "--c"}), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(ArgsNoFlags({"x", "--vault=Personal", "y"}), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(ArgsNoFlags({}).empty());
}

TEST(SetDeclaredFlags, FindsTheDeclaredFlagsAlone) {
  SetArgs({"qz", "list", "items", "--vault=x", "--include-trash", "--title=t", "--account=a"});
  // One string, split at spaces, in the form the flags are typed. "title" is left out, so it is
  // not found although --title=t is in the list.
  SetDeclaredFlags("--account= --vault= --include-trash");
  EXPECT_EQ(GetFlag("vault"), "x");
  EXPECT_EQ(CheckFlag("include-trash"), "");
  EXPECT_EQ(CheckFlag("account"), "a");
  EXPECT_EQ(GetFlag("title"), "");
  EXPECT_EQ(CheckFlag("title"), std::nullopt);
  // A declared name is still a prefix test on the arguments.
  SetArgs({"qz", "--vaults=y"});
  SetDeclaredFlags("--vault=");
  EXPECT_EQ(GetFlag("vault"), "y");
}

TEST(SetDeclaredFlags, NothingDeclaredFindsNothing) {
  SetArgs({"qz", "encode", "--vault=x"});
  // Declaring nothing hides every name, which differs from not calling SetDeclaredFlags at all.
  SetDeclaredFlags("");
  EXPECT_EQ(CheckFlag("vault"), std::nullopt);
  // A new argument list looks every name up again.
  SetArgs({"qz", "encode", "--vault=x"});
  EXPECT_EQ(CheckFlag("vault"), "x");
}

TEST(SetArgs, ReplacesTheList) {
  SetArgs({"qz", "--title=a"});
  SetArgs({"qz"});
  EXPECT_EQ(GetFlag("title"), "");
  EXPECT_EQ(Args(), std::vector<std::string>{"qz"});
}

}  // namespace
}  // namespace qz::flag
