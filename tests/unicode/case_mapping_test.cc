#include "qz/unicode/case_mapping.h"

#include <gtest/gtest.h>

namespace qz::unicode {
namespace {

TEST(CaseMappingTest, Strings) {
  struct Case {
    std::string in;
    std::string upper;
    std::string lower;
  } cases[] = {
      {"", "", ""},
      {"Hello, World 1", "HELLO, WORLD 1", "hello, world 1"},
      {"straße", "STRAßE", "straße"},          // no simple upper case for ß
      {"ẞ", "ẞ", "ß"},
      {"ſ", "S", "ſ"},                          // long s
      {"\u212a", "\u212a", "k"},                // Kelvin sign
      {"İı", "İI", "iı"},                       // simple mappings only
      {"ǅ", "Ǆ", "ǆ"},
      {"ﬁ", "ﬁ", "ﬁ"},                          // ligature has no simple mapping
      {"Σσς", "ΣΣΣ", "σσς"},
      {"𐐀𐐨", "𐐀𐐀", "𐐨𐐨"},                      // outside the BMP
      {"a\xffz", "A\uFFFDZ", "a\uFFFDz"},       // invalid bytes become U+FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ToUpper(c.in), c.upper);
    EXPECT_EQ(ToLower(c.in), c.lower);
  }
}

TEST(CaseMappingTest, CodePoints) {
  EXPECT_EQ(SimpleUpper(U'a'), U'A');
  EXPECT_EQ(SimpleUpper(0xDF), 0xDFu);
  EXPECT_EQ(SimpleTitle(0x1C6), 0x1C5u);  // dž -> ǅ, not Ǆ
  EXPECT_EQ(SimpleUpper(0x1C6), 0x1C4u);
  EXPECT_EQ(SimpleLower(0x110000), 0x110000u);  // not a code point: unchanged
  EXPECT_EQ(SimpleUpper(0xD800), 0xD800u);
}

TEST(TitleTest, Words) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"", ""},
      {"credit card", "Credit Card"},
      {"login", "Login"},
      {"ALREADY UP", "ALREADY UP"},
      {"mIxed cASE", "MIxed CASE"},
      {"hello-world foo.bar", "Hello-World Foo.Bar"},
      {"snake_case x1y 9lives", "Snake_case X1y 9lives"},
      {"élan ñu", "Élan Ñu"},
      {"a\u3000b", "A\u3000B"},            // Unicode space separates
      {"a\u00e9b c\u2014d", "A\u00e9b C\u2014d"},  // non-ASCII punctuation does not
      {"\u01c6e", "\u01c5e"},                        // title case, not upper case
      {"\xff" "abc", "\uFFFD" "abc"},       // U+FFFD is no separator
  };
  for (const auto& c : cases) EXPECT_EQ(Title(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace qz::unicode
