#include "qz/unicode/case_folding.h"

#include <gtest/gtest.h>

namespace qz::unicode {
namespace {

TEST(SimpleFoldTest, CodePoints) {
  struct Case {
    char32_t in;
    char32_t want;
  } cases[] = {
      {U'A', U'a'},      {U'a', U'a'},      {U'1', U'1'},
      {0x212A, U'k'},    // Kelvin sign
      {0x17F, U's'},     // long s
      {0x3C2, 0x3C3},    // final sigma
      {0x1E9E, 0xDF},    // capital sharp s: status S
      {0xDF, 0xDF},      // only a full folding ("ss")
      {0x130, 0x130},    // only full and Turkic foldings
      {0x131, 0x131},
      {0x1F88, 0x1F80},  // status S
      {0xFB01, 0xFB01},
      {0x13F8, 0x13F0},  // Cherokee folds to upper case
      {0xAB70, 0x13A0},
      {0x10400, 0x10428},
      {0x110000, 0x110000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SimpleFold(c.in), c.want) << std::hex << static_cast<uint32_t>(c.in);
}

TEST(EqualFoldTest, Pairs) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"work", "Work", true},
      {"work", "WORK", true},
      {"work", "works", false},
      {"works", "work", false},
      {"Login", "login", true},
      {"kelvin", "\u212aelvin", true},
      {"ſ", "S", true},
      {"ΣΑΣ", "σας", true},
      {"ß", "ẞ", true},
      {"ß", "ss", false},    // simple folding does not expand
      {"İ", "i", false},
      {"ı", "I", false},
      {"ǅ", "ǆ", true},
      {"Ǆ", "ǅ", true},
      {"Straße", "STRASSE", false},
      {"\xff", "\xfe", true},  // both read as U+FFFD
      {"\xff", "\uFFFD", true},
      {"\xff", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(EqualFold(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace qz::unicode
