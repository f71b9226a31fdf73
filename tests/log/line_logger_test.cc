/*
 * Tests the log line format, the choice of output stream, and the escaping of control characters.
 * LineLogger writes a prefix, the local date and time, and the escaped message to a stdio stream;
 * the tests give it temporary files and read them back with StreamContents. The time header is
 * also tested alone, with fixed times and zones.
 */
#include "qz/log/line_logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "support/stream_contents.h"

namespace qz::log {
namespace {

using qz::testing::StreamContents;

TEST(DateTimeHeader, LocalTimeInFixedForm) {
  const char* oldTz = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer that getenv returned. Afterwards oldTz
  // only tells whether the variable was set.
  std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "UTC0", 1);
  // Makes the C library take up the new TZ; without it, the header could still use the previous
  // zone.
  tzset();
  EXPECT_EQ(DateTimeHeader(0), "1970/01/01 00:00:00 ");
  EXPECT_EQ(DateTimeHeader(1781490056), "2026/06/15 02:20:56 ");
  setenv("TZ", "XYZ-5", 1);  // five hours east of UTC
  tzset();
  // In POSIX notation the number is what must be added to local time to get UTC, so -5 lies east:
  // 02:20:56 UTC becomes 07:20:56.
  EXPECT_EQ(DateTimeHeader(1781490056), "2026/06/15 07:20:56 ");
  if (oldTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    // Unset, not set to an empty string, because the C library treats these two differently.
    unsetenv("TZ");
  }
  tzset();
}

// A line break is added only where the message lacks one, so "second\n" gives no blank line. An
// empty message still gives a full line, ending in the space after the time.
TEST(LineLogger, PrefixDateMessageAndOneLineBreak) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  LineLogger logger("[LOG] ", f);
  logger.Print("first");
  logger.Print("second\n");
  logger.Print("");
  std::regex form(
      R"(\[LOG\] \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} first\n)"
      R"(\[LOG\] \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} second\n)"
      R"(\[LOG\] \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \n)");
  std::string out = StreamContents(f);
  EXPECT_TRUE(std::regex_match(out, form)) << out;
  std::fclose(f);
}

TEST(LineLogger, OutputCanBeReplacedOrDropped) {
  std::FILE* a = std::tmpfile();
  std::FILE* b = std::tmpfile();
  LineLogger logger("", a);
  logger.Print("one");
  logger.SetOutput(b);
  logger.Print("two");
  // With a null stream, messages are dropped. The logger leaves replaced streams open, which is
  // why both files can still be read and closed below.
  logger.SetOutput(nullptr);
  logger.Print("three");
  EXPECT_TRUE(StreamContents(a).ends_with(" one\n"));
  EXPECT_TRUE(StreamContents(b).ends_with(" two\n"));
  EXPECT_EQ(StreamContents(a).find("three"), std::string::npos);
  EXPECT_EQ(logger.Output(), nullptr);
  std::fclose(a);
  std::fclose(b);
}

TEST(EscapeControls, ControlsBecomeVisibleAndTextStays) {
  struct Case {
    std::string text, shown;
  };
  // The length of 8 keeps the text from ending at its NUL byte. Literals such as "\x9b" "2J" are
  // split because the 2 would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"plain text, tabs\tand\nline breaks", "plain text, tabs\tand\nline breaks"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},  // a window title
      {"\x1b[32mgreen\x1b[0m", "\\x1b[32mgreen\\x1b[0m"},
      {"over\rprint", "over\\x0dprint"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      // C1 controls, as UTF-8 and as stray bytes an 8-bit terminal reads.
      {"\xc2\x9b" "2J", "\\u009b2J"},
      {"\x9b" "2J\x85", "\\x9b2J\\x85"},
      // Other text, valid or not, passes as it is.
      {"caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd \xc2\xa0", "caf\xc3\xa9 \xe2\x82\xac \xef\xbf\xbd \xc2\xa0"},
      {"\xff\xc3", "\xff\xc3"},
  };
  // Bytes from 0x80 to 0x9f are escaped only as stray bytes: the 0x82 inside the valid three-byte
  // euro sign stays, while a lone 0x85 does not.
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
}

TEST(LineLogger, WritesTheMessageWithItsControlsEscaped) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  LineLogger logger("", f);
  logger.Print("403: \x1b]0;owned\x07\rSigned in OK\n");
  // The carriage return inside the message is escaped, so it cannot move the cursor back over the
  // header; the final line break still ends the line.
  EXPECT_TRUE(StreamContents(f).ends_with(" 403: \\x1b]0;owned\\x07\\x0dSigned in OK\n")) << StreamContents(f);
  std::fclose(f);
}

}  // namespace
}  // namespace qz::log
