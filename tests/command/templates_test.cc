#include "qz/command/templates.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qz::command {
namespace {

// The read end of a pipe that holds the input and is closed for writing.
// Inputs stay well below the pipe's capacity, so the write never blocks.
int PipeWith(const std::string& input) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  size_t written = 0;
  while (written < input.size()) {
    ssize_t n = write(fds[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fds[1]);
  return fds[0];
}

struct PipeCase {
  std::string name;
  std::string input;
  std::string expected;
};

class ReadFromPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(ReadFromPipe, CollectsTrimmedLines) {
  int fd = PipeWith(GetParam().input);
  ASSERT_GE(fd, 0);
  auto text = readFromPipe(fd);
  close(fd);
  ASSERT_TRUE(text.has_value()) << text.error().Text();
  EXPECT_EQ(*text, GetParam().expected);
}

const std::string kPiece(4096, 'a');

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadFromPipe,
    ::testing::Values(
        PipeCase{"Empty", "", ""},
        PipeCase{"OneLine", "{\"a\":1}\n", "{\"a\":1}"},
        PipeCase{"NoFinalLineBreak", "abc", "abc"},
        PipeCase{"LinesJoined", " {\n\t\"a\": 1\n}  \n", "{\"a\": 1}"},
        PipeCase{"StopsAtEmptyLine", "first\n\nthird\n", "first"},
        PipeCase{"BlankLineIsNotEmpty", "a\n   \nb\n", "ab"},
        PipeCase{"CarriageReturns", "a \r\nb\r\n\r\nc\r\n", "ab"},
        PipeCase{"UnicodeSpaces", "\u00a0x\u3000\n\u2028y\u0085\n", "xy"},
        PipeCase{"NonSpaceUnicodeKept", "\u00e9\n", "\u00e9"},
        PipeCase{"InvalidUtf8Kept", "\xff \n", "\xff"},
        // A line longer than one read is trimmed whole: white space inside
        // it stays, wherever a read ended.
        PipeCase{"LongLineTrimmedWhole", " " + std::string(4095, 'a') + "  b \n", std::string(4095, 'a') + "  b"},
        PipeCase{"ExactPieceLine", kPiece + "\nx\n", kPiece + "x"},
        PipeCase{"ExactPieceLineWithCarriageReturn", kPiece + "\r\nx\n", kPiece + "x"},
        PipeCase{"TwoPieces", kPiece + kPiece + "\n\nx\n", kPiece + kPiece}),
    [](const auto& info) { return info.param.name; });

// A pipe that fails every read (its write end) fails the command instead
// of encoding what came before.
TEST(ReadFromPipe, ReadErrorIsAnError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto text = readFromPipe(fds[1]);
  close(fds[0]);
  close(fds[1]);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().Text(), "Unable to read the piped input: Bad file descriptor");
}

TEST(ReadFromPipe, OtherInputIsNoPipe) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs("abc\n", file);
  std::fflush(file);
  int null = open("/dev/null", O_RDONLY);
  for (int fd : {fileno(file), null, -1}) {
    auto text = readFromPipe(fd);
    ASSERT_FALSE(text.has_value()) << fd;
    EXPECT_EQ(text.error().Text(), "No input found in pipe");
  }
  close(null);
  std::fclose(file);
}

}  // namespace
}  // namespace qz::command
