/*
 * Checks Time against shared vectors, then its zero value and malformed input. Each RFC 3339
 * vector is built from civil fields, formatted, and parsed back, so formatter and parser are held
 * to the same text. The human-readable vectors start from server text and go through the parser
 * first.
 */
#include "qz/json/time.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::json {
namespace {

TEST(Time, FormatsAndParsesVectors) {
  for (const auto& v : testing::VectorList("time_formats.json", "rfc3339")) {
    Time t = Time::FromCivil(v["year"], v["month"], v["day"], v["hour"], v["minute"], v["second"],
                             v["nanosecond"], v["utc_offset_seconds"]);
    std::string expected = v["expected"];
    EXPECT_EQ(t.FormatRFC3339(), expected) << v["name"];
    auto back = Time::ParseRFC3339(expected);
    ASSERT_TRUE(back.has_value()) << expected;
    // Seconds, nanoseconds and offset are compared separately, because one instant can be written
    // with different offsets and the text must keep the one it had.
    EXPECT_EQ(back->UnixSeconds(), t.UnixSeconds());
    EXPECT_EQ(back->Nanos(), t.Nanos());
    EXPECT_EQ(back->OffsetSeconds(), t.OffsetSeconds());
  }
}

TEST(Time, FormatsHumanReadableVectors) {
  for (const auto& v : testing::VectorList("time_formats.json", "human_readable")) {
    auto t = Time::ParseRFC3339(v["server_text"].get<std::string>());
    ASSERT_TRUE(t.has_value()) << v["name"];
    EXPECT_EQ(t->FormatHuman(), v["expected"].get<std::string>()) << v["name"];
  }
}

TEST(Time, ZeroTime) {
  // A default Time is the start of year 1, not the Unix epoch, and its text parses back to a value
  // that still counts as zero.
  EXPECT_EQ(Time().FormatRFC3339(), "0001-01-01T00:00:00Z");
  auto t = Time::ParseRFC3339("0001-01-01T00:00:00Z");
  ASSERT_TRUE(t.has_value());
  EXPECT_TRUE(t->IsZero());
}

TEST(Time, RejectsMalformedText) {
  // In turn: nothing, no time, no zone, month 13, a fraction without digits, text after the zone,
  // and an offset without its colon.
  for (const char* text : {"", "2018-03-01", "2018-03-01T12:00:00", "2018-13-01T12:00:00Z",
                           "2018-03-01T12:00:00.Z", "2018-03-01T12:00:00Zjunk", "2018-03-01T12:00:00+0100"}) {
    EXPECT_FALSE(Time::ParseRFC3339(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace qz::json
