#include "qz/unicode/space.h"

#include <gtest/gtest.h>

namespace qz::unicode {
namespace {

TEST(IsSpaceTest, TheWhiteSpaceTable) {
  for (char32_t r : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005,
                     0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(IsSpace(r)) << std::hex << static_cast<uint32_t>(r);
  for (char32_t r : {0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x41, 0x180E, 0x200B, 0x2060, 0xFEFF, 0xFFFD,
                     0xD800, 0x110000})
    EXPECT_FALSE(IsSpace(r)) << std::hex << static_cast<uint32_t>(r);
}

TEST(TrimSpaceTest, Cases) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"  a b  ", "a b"},
      {"\u3000\u1680x\u00a0\u2029", "x"},
      {"x\u0085", "x"},
      {"secret\x1c\u200b", "secret\x1c\u200b"},  // not white space
      {"\xff a \xfe", "\xff a \xfe"},            // invalid bytes stop the trim and stay
      {" \xe3\x80 ", "\xe3\x80"},                // a truncated sequence is no space
      {"\x80\u3000", "\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSpace(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace qz::unicode
