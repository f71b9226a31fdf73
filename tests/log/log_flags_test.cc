/*
 * Checks how the log file, level and output settings are derived from command-line flags, and
 * where the home directory comes from. FlagsFor installs an argument list and passes the three
 * flags to InitLogFlags, which applies the defaults. Arguments and environment are shared by the
 * whole process, so each FlagsFor call sets its own list, and ScopedEnv undoes changes to HOME.
 */
#include "qz/log/log_flags.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "qz/flag/flag.h"

namespace qz::log {
namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  // A null value unsets the variable. The name is kept as a pointer, so it must outlive the
  // object, as a string literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Stored as a string of its own, since the setenv below may invalidate what getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // A variable that was empty before is set to empty again; only one that did not exist is
    // removed.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The settings from the flags of these arguments, read as the entry point
// reads them.
LogFlags FlagsFor(std::vector<std::string> args) {
  // Puts the program name first, to give the list the shape of argv.
  args.insert(args.begin(), "qz");
  flag::SetArgs(std::move(args));
  return InitLogFlags(flag::GetFlag("log-file"), flag::GetFlag("log-level"), flag::GetFlag("log-output"));
}

// One text with two expected results, because level and output accept different ranges.
struct NumberCase {
  std::string value;
  int64_t level;
  int64_t output;
};

class LogNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LogNumbers, LevelAndOutputParse) {
  const NumberCase& c = GetParam();
  LogFlags flags = FlagsFor({"list", "vaults", "--log-level=" + c.value, "--log-output=" + c.value});
  EXPECT_EQ(flags.Level, c.level) << c.value;
  EXPECT_EQ(flags.Output, c.output) << c.value;
}

// A level above 3 falls back to 1, while output keeps it, so "5" gives 1 and 5. Negative numbers
// pass in both. Spaces, doubled signs, hex, fractions and a number too large for 64 bits count as
// unreadable and give the defaults, 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Values, LogNumbers,
    ::testing::Values(NumberCase{"0", 0, 0}, NumberCase{"1", 1, 1}, NumberCase{"2", 2, 2},
                      NumberCase{"3", 3, 3}, NumberCase{"+3", 3, 3}, NumberCase{"5", 1, 5},
                      NumberCase{"7", 1, 7}, NumberCase{"-1", -1, -1}, NumberCase{"-42", -42, -42},
                      NumberCase{"abc", 1, 0}, NumberCase{"", 1, 0}, NumberCase{" 2", 1, 0},
                      NumberCase{"2 ", 1, 0}, NumberCase{"+-2", 1, 0}, NumberCase{"--2", 1, 0},
                      NumberCase{"+", 1, 0}, NumberCase{"0x2", 1, 0}, NumberCase{"2.0", 1, 0},
                      NumberCase{"99999999999999999999", 1, 0}));

TEST(InitLogFlags, DefaultsWithoutFlags) {
  ScopedEnv home("HOME", "/home/wendy");
  LogFlags flags = FlagsFor({"get", "item", "x"});
  EXPECT_EQ(flags.File, "/home/wendy/.qz/qz.log");
  EXPECT_EQ(flags.Level, 1);
  EXPECT_EQ(flags.Output, 0);
}

TEST(InitLogFlags, LogFileFlagIsUsedUnchanged) {
  EXPECT_EQ(FlagsFor({"--log-file=rel/x.log"}).File, "rel/x.log");
  // Only the first equals sign separates name and value, so the path keeps its own.
  EXPECT_EQ(FlagsFor({"-log-file=/tmp/a=b"}).File, "/tmp/a=b");
}

TEST(InitLogFlags, EmptyLogFileFlagGivesDefault) {
  ScopedEnv home("HOME", "/h");
  EXPECT_EQ(FlagsFor({"--log-file="}).File, "/h/.qz/qz.log");
}

TEST(InitLogFlags, ValueOnlyWithEquals) {
  // "--log-level 3" is no value form: the level stays at its default.
  EXPECT_EQ(FlagsFor({"--log-level", "3"}).Level, 1);
}

TEST(HomeDir, VariableFirstThenPasswordDatabase) {
  {
    // The inner block restores HOME before the next part changes it.
    ScopedEnv home("HOME", "/somewhere/else");
    EXPECT_EQ(HomeDir(), "/somewhere/else");
  }
  // Stays in force while emptyHome is created and destroyed. Objects are destroyed in reverse
  // order, so HOME first returns to unset and then to its value from before the test.
  ScopedEnv home("HOME", nullptr);
  std::string dir = HomeDir();
  EXPECT_FALSE(dir.empty());
  // An empty variable counts as unset.
  ScopedEnv emptyHome("HOME", "");
  EXPECT_EQ(HomeDir(), dir);
}

}  // namespace
}  // namespace qz::log
