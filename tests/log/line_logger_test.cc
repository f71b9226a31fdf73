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
  std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(DateTimeHeader(0), "1970/01/01 00:00:00 ");
  EXPECT_EQ(DateTimeHeader(1781490056), "2026/06/15 02:20:56 ");
  setenv("TZ", "XYZ-5", 1);  // five hours east of UTC
  tzset();
  EXPECT_EQ(DateTimeHeader(1781490056), "2026/06/15 07:20:56 ");
  if (oldTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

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
  logger.SetOutput(nullptr);
  logger.Print("three");
  EXPECT_TRUE(StreamContents(a).ends_with(" one\n"));
  EXPECT_TRUE(StreamContents(b).ends_with(" two\n"));
  EXPECT_EQ(StreamContents(a).find("three"), std::string::npos);
  EXPECT_EQ(logger.Output(), nullptr);
  std::fclose(a);
  std::fclose(b);
}

}  // namespace
}  // namespace qz::log
