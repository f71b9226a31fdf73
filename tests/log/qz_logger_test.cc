/*
 * Checks the logger by what it writes: every test opens a temporary file, logs through a logger
 * from NewLogger and reads the text back with StreamContents. Bodies checks and strips the time
 * headers, so the expected strings hold only tags and messages. One test runs the same five calls
 * at several levels, another varies the output setting and captures standard output as well. The
 * test that opened the stream also closes it, after its last use of the logger.
 */
#include "qz/log/qz_logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/stream_contents.h"

namespace qz::log {
namespace {

using qz::testing::StreamContents;

// The lines' tags and messages, with the "[LOG] date time " header checked
// and removed.
std::string Bodies(const std::string& text) {
  static const std::regex header(R"(\[LOG\] \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Text after the last line break adds a marker that no expected string contains, so a missing
    // line break fails the comparison.
    if (end == std::string::npos) return out + "unterminated line";
    std::string line = text.substr(start, end - start);
    std::smatch m;
    // The search also finds a header further along the line, so its position must be checked to be
    // 0.
    if (!std::regex_search(line, m, header) || m.position(0) != 0) return "bad line: " + line;
    // Two lines with the bodies "(ERROR) a" and "(WARN) b" give "(ERROR) a|(WARN) b|"; empty text
    // gives an empty result.
    out += line.substr(m.length(0)) + "|";
    start = end + 1;
  }
  return out;
}

struct LevelCase {
  int64_t level;
  std::string expected;
};

class LoggerLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LoggerLevels, WritesWhatTheLevelAllows) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  auto logger = NewLogger(f, LogFlags{.File = "", .Level = GetParam().level, .Output = kOutputFile});
  logger->LogErr(Error("plain failure"));
  logger->LogErr(Error::Qz(401, "Unauthorized"));
  logger->LogErrString("text error");
  logger->LogWarn("a warning");
  logger->LogInfo("some info");
  EXPECT_EQ(Bodies(StreamContents(f)), GetParam().expected);
  std::fclose(f);
}

const std::string kErrors = "(ERROR) plain failure|(ERROR) 401: Unauthorized|(ERROR) text error|";

// Each level adds to the one below: 1 lets the three errors through, 2 also the warning, 3 also
// the info line. Zero and negative levels write nothing.
INSTANTIATE_TEST_SUITE_P(
    Levels, LoggerLevels,
    ::testing::Values(LevelCase{-3, ""}, LevelCase{0, ""}, LevelCase{1, kErrors},
                      LevelCase{2, kErrors + "(WARN) a warning|"},
                      LevelCase{3, kErrors + "(WARN) a warning|(INFO) some info|"}));

// Where a logged line lands: the given file, standard output, or nowhere.
TEST(NewLogger, OutputFollowsTheSetting) {
  enum class Lands { kFile, kStdout, kNowhere };
  struct Case {
    int64_t output;
    bool withFile;
    Lands lands;
  } cases[] = {
      {kOutputFile, true, Lands::kFile},      {kOutputFile, false, Lands::kNowhere},
      {kOutputStdout, true, Lands::kStdout},  {kOutputStdout, false, Lands::kStdout},
      {0, true, Lands::kNowhere},             {5, true, Lands::kNowhere},
      {-1, true, Lands::kNowhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    auto logger = NewLogger(c.withFile ? f : nullptr, LogFlags{.File = "x", .Level = 3, .Output = c.output});
    ::testing::internal::CaptureStdout();
    logger->LogErrString("where am I");
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    // Both places are checked in each case, so a line written twice or to the wrong place fails.
    // Where the logger got no file, f is still open and must stay empty.
    EXPECT_EQ(Bodies(StreamContents(f)), c.lands == Lands::kFile ? "(ERROR) where am I|" : "");
    EXPECT_EQ(Bodies(out), c.lands == Lands::kStdout ? "(ERROR) where am I|" : "");
    std::fclose(f);
  }
}

TEST(QZLogger, MessageEndingInLineBreakGetsNoSecond) {
  std::FILE* f = std::tmpfile();
  auto logger = NewLogger(f, LogFlags{.File = "", .Level = 1, .Output = kOutputFile});
  logger->LogErrString("done\n");
  std::string out = StreamContents(f);
  EXPECT_TRUE(out.ends_with(" (ERROR) done\n")) << out;
  EXPECT_EQ(out.find("\n\n"), std::string::npos);
  std::fclose(f);
}

}  // namespace
}  // namespace qz::log
