/*
 * Checks on real descriptors that ReadInputLine takes one line per call off a pipe, and that
 * IsPipe tells pipes from other descriptors.
 */
#include "qz/client/session/stdin_line.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "client/session/session_env.h"

namespace qz::client::session {
namespace {

using testing::Pipe;

TEST(StdinLineTest, ReadsOneLineAtATimeWithoutReadingAhead) {
  Pipe in("first\r\n\nlast");
  auto first = ReadInputLine(in.fd(), 100);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->text, "first\r");
  EXPECT_TRUE(first->terminated);
  auto empty = ReadInputLine(in.fd(), 100);
  EXPECT_EQ(empty->text, "");
  EXPECT_FALSE(empty->ended);
  auto last = ReadInputLine(in.fd(), 100);
  EXPECT_EQ(last->text, "last");
  // Text that runs into the end of input still counts as a line. `ended` comes with the next call,
  // which finds nothing left.
  EXPECT_FALSE(last->terminated);
  EXPECT_FALSE(last->ended);
  auto end = ReadInputLine(in.fd(), 100);
  EXPECT_TRUE(end->ended);
}

TEST(StdinLineTest, StopsAtTheLimit) {
  Pipe in("abcdef\nx\n");
  auto line = ReadInputLine(in.fd(), 4);
  EXPECT_EQ(line->text, "abcd");
  EXPECT_TRUE(line->tooLong);
  // The cut took just four bytes, so this call continues inside the same line.
  EXPECT_EQ(ReadInputLine(in.fd(), 4)->text, "ef");
}

TEST(StdinLineTest, OnlyPipesArePipes) {
  Pipe in("");
  EXPECT_TRUE(IsPipe(in.fd()));
  int devnull = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(IsPipe(devnull));
  close(devnull);
  EXPECT_FALSE(IsPipe(-1));
  EXPECT_FALSE(ReadInputLine(-1, 10).has_value());
}

}  // namespace
}  // namespace qz::client::session
