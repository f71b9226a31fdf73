/*
 * Tests the two ends of a run: how ExitStatus merges a returned status with a reported error, and
 * that Main turns off core dumps even when it just prints the version.
 */
#include "qz/command/entry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace qz::command {
namespace {

// A Qz error's code replaces the status, while a plain error only turns 0 into 1. The shell sees
// the low eight bits: 256 and 512 would read as 0 and become 1, but 257 reads as 1 and is kept.
TEST(ExitStatus, FromStatusAndReportedError) {
  struct Case {
    int status;
    std::optional<Error> reported;
    int expected;
  } cases[] = {
      {0, std::nullopt, 0},
      {1, std::nullopt, 1},
      {3, std::nullopt, 3},
      {0, Error("plain"), 1},
      {1, Error("plain"), 1},
      {7, Error("plain"), 7},
      {401, Error::Qz(401, "Unauthorized"), 401},
      {0, Error::Qz(401, "Unauthorized"), 401},
      {1, Error::Qz(102, "Session expired"), 102},
      // Codes the shell would read as success.
      {0, Error::Qz(0, "zero"), 1},
      {256, Error::Qz(256, "x"), 1},
      {512, Error::Qz(512, "x"), 1},
      {257, Error::Qz(257, "x"), 257},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExitStatus(c.status, c.reported), c.expected)
        << c.status << " " << (c.reported ? c.reported->Text() : "none");
  }
}

TEST(Main, LeavesNoCoreFileToHoldKeys) {
  // In a child, since the settings cannot be undone.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int devNull = open("/dev/null", O_WRONLY);
    // Keeps the printed version out of the test's output.
    dup2(devNull, STDOUT_FILENO);
    Main({"qz", "--version"});
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    bool dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
    // Packs three findings into one exit status, a bit each. _exit avoids running the parent's
    // exit handlers and flushing its copied buffers in the child.
    _exit((dumpable ? 1 : 0) | (core.rlim_cur != 0 ? 2 : 0) | (core.rlim_max != 0 ? 4 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the process stays dumpable";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the core limit is not zero";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the core limit can be raised again";
}

}  // namespace
}  // namespace qz::command
