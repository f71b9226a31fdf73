#include "qz/url/escape.h"

#include <gtest/gtest.h>

namespace qz::url {
namespace {

TEST(Escape, PathSegmentAndQueryValue) {
  struct Case {
    std::string text;
    std::string segment;
    std::string query;
  };
  const Case cases[] = {
      {"alex@example.com", "alex@example.com", "alex%40example.com"},
      {"alex+x@example.com", "alex+x@example.com", "alex%2Bx%40example.com"},
      {"a/b?c#d", "a%2Fb%3Fc%23d", "a%2Fb%3Fc%23d"},
      {"a b", "a%20b", "a+b"},
      {"semi;comma,", "semi%3Bcomma%2C", "semi%3Bcomma%2C"},
      {":&=$", ":&=$", "%3A%26%3D%24"},
      {"-_.~", "-_.~", "-_.~"},
      {"100%", "100%25", "100%25"},
      {"\xc3\xa9", "%C3%A9", "%C3%A9"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathEscape(c.text), c.segment) << c.text;
    EXPECT_EQ(QueryEscape(c.text), c.query) << c.text;
    auto back = QueryUnescape(c.query);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(*back, c.text);
  }
}

TEST(Escape, UnescapeChecksEscapesAndHosts) {
  struct Case {
    std::string text;
    Encoding mode;
    std::string result;  // empty with an error
    std::string error;
  };
  const Case cases[] = {
      {"a%20b+c", Encoding::kPath, "a b+c", ""},
      {"a%20b+c", Encoding::kQueryComponent, "a b c", ""},
      {"%zz", Encoding::kPath, "", "invalid URL escape \"%zz\""},
      {"ab%4", Encoding::kPath, "", "invalid URL escape \"%4\""},
      {"ab%", Encoding::kQueryComponent, "", "invalid URL escape \"%\""},
      {"%41.com", Encoding::kHost, "", "invalid URL escape \"%41\""},
      {"%C3%A9.com", Encoding::kHost, "\xc3\xa9.com", ""},
      {"a b", Encoding::kHost, "", "invalid character \" \" in host name"},
      {"a/b", Encoding::kHost, "", "invalid character \"/\" in host name"},
      {"[::1]:80", Encoding::kHost, "[::1]:80", ""},
  };
  for (const Case& c : cases) {
    auto r = Unescape(c.text, c.mode);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.text << ": " << r.error().Text();
      EXPECT_EQ(*r, c.result) << c.text;
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error().Text(), c.error);
    }
  }
}

TEST(Escape, QuoteForError) {
  EXPECT_EQ(QuoteForError("a \"b\"\\"), R"("a \"b\"\\")");
  EXPECT_EQ(QuoteForError("t\tn\n\x01\x7f"), R"("t\tn\n\x01\x7f")");
  EXPECT_EQ(QuoteForError("\xc3\xa9\xff"), "\"\xc3\xa9\\xff\"");
}

}  // namespace
}  // namespace qz::url
