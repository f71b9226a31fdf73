/*
 * Pins the text forms of base32: Encode and EncodeLower write no padding, while DecodePadded
 * accepts only upper-case text padded to whole groups of eight.
 */
#include "qz/base32/base32.h"

#include <gtest/gtest.h>

#include <utility>

namespace qz::base32 {
namespace {

TEST(Base32Test, EncodesRfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "MY"}, {"fo", "MZXQ"}, {"foo", "MZXW6"}, {"foob", "MZXW6YQ"},
      {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Encode(in), out) << in;
}

TEST(Base32Test, LowerCaseIsTheSameTextInLowerCase) {
  EXPECT_EQ(EncodeLower("foobar"), "mzxw6ytboi");
  // Sixteen bytes are 128 bits: 25 characters of five ones, each 7, then the last three ones
  // filled up with two zeros, 11100, which is 28 and written 4.
  EXPECT_EQ(EncodeLower(std::string(16, '\xff')), "77777777777777777777777774");
}

TEST(Base32Test, DecodesThePaddedFormOnly) {
  const std::pair<const char*, const char*> decoded[] = {
      {"", ""}, {"MY======", "f"}, {"MZXQ====", "fo"}, {"MZXW6===", "foo"}, {"MZXW6YQ=", "foob"},
      {"MZXW6YTB", "fooba"}, {"MZXW6YTBOI======", "foobar"},
  };
  for (const auto& [in, out] : decoded) EXPECT_EQ(DecodePadded(in), std::optional<std::string>(out)) << in;
  // Lengths that are not whole groups, padding an encoder never writes,
  // lower case, and characters outside the alphabet.
  for (const char* bad : {"MY", "MZXW6YTBO", "M=======", "mzxw6ytb", "MZXW6YT1", "MZ=W6YTB"})
    EXPECT_EQ(DecodePadded(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace qz::base32
