#include "qz/command/progress_bar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/pseudo_terminal.h"

namespace qz::command {
namespace {

constexpr uint64_t kMiB = 1 << 20;

TEST(ProgressBarTest, TheLineShowsThePercentageTheBarAndTheMebibytes) {
  EXPECT_EQ(ProgressLine("Uploading a.bin", 0, 10 * kMiB),
            "Uploading a.bin   0% [                              ] 0.0 of 10.0 MiB");
  EXPECT_EQ(ProgressLine("Uploading a.bin", 5 * kMiB, 10 * kMiB),
            "Uploading a.bin  50% [###############               ] 5.0 of 10.0 MiB");
  EXPECT_EQ(ProgressLine("Downloading", 12 * kMiB, 10 * kMiB),
            "Downloading 100% [##############################] 10.0 of 10.0 MiB");
}

TEST(ProgressBarTest, DrawnOnATerminalForLargeDocumentsOnly) {
  testing::PseudoTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << terminal.Unavailable();
  {
    ProgressBar bar("Moving", terminal.slave());
    bar.Update(1, kProgressBarMinBytes);  // small: no bar
  }
  EXPECT_EQ(terminal.Output(), "");
  {
    ProgressBar bar("Moving", terminal.slave());
    for (uint64_t moved : {uint64_t{0}, kMiB / 2, kMiB, 8 * kMiB, 8 * kMiB}) bar.Update(moved, 8 * kMiB);
  }
  // Each new percentage redraws the line once; the bar ends it. The
  // terminal turns each line break into a carriage return and a break.
  EXPECT_EQ(terminal.Output(), "\r" + ProgressLine("Moving", 0, 8 * kMiB) + "\r" +
                                   ProgressLine("Moving", kMiB / 2, 8 * kMiB) + "\r" +
                                   ProgressLine("Moving", kMiB, 8 * kMiB) + "\r" +
                                   ProgressLine("Moving", 8 * kMiB, 8 * kMiB) + "\r\n");

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    ProgressBar bar("Moving", fds[1]);  // not a terminal: no bar
    bar.Update(kMiB, 8 * kMiB);
  }
  close(fds[1]);
  char c;
  EXPECT_EQ(read(fds[0], &c, 1), 0);
  close(fds[0]);
}

}  // namespace
}  // namespace qz::command
