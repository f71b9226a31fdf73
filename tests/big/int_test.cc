/*
 * Checks how big::Int values are read from hex text and from bytes, and how they are written,
 * copied and compared. Text that cannot be read yields an undefined Int, not an error: it prints
 * as NaN yet counts as zero, so callers tell the two apart with IsDefined.
 */
#include "qz/big/int.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::big {
namespace {

using qz::testing::FromHex;
using qz::testing::VectorList;

TEST(BigIntFromStringTest, Vectors) {
  for (const auto& v : VectorList("encodings.json", "big_int_from_string")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    Int n = BigIntFromString(v["input"].get<std::string>());
    ASSERT_EQ(n.IsDefined(), v["defined"].get<bool>());
    if (!n.IsDefined()) continue;
    EXPECT_EQ(n.Hex(), v["expected_hex"].get<std::string>());
    EXPECT_EQ(n.Decimal(), v["expected_decimal"].get<std::string>());
  }
}

TEST(BigIntFromStringTest, TextThatIsNotANumber) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of each literal, so the last one is tested with its NUL byte;
  // as a plain C string it would end early and read as the number 1.
  for (std::string_view text : {""sv, " "sv, "0x"sv, "+"sv, "-"sv, "0x-"sv, "fg"sv, "-0xff"sv,
                                "0X1F"sv, "1_000"sv, "\xff\xfe"sv, "1\0"sv}) {
    SCOPED_TRACE(text);
    Int n = BigIntFromString(text);
    EXPECT_FALSE(n.IsDefined());
    EXPECT_EQ(n.Hex(), "NaN");
    EXPECT_TRUE(n.IsZero());  // behaves as zero in arithmetic
  }
}

TEST(BigIntFromStringTest, SignAfterPrefixAndZero) {
  // With a prefix, the sign is accepted only after it; "-0xff" is among the rejected texts above.
  EXPECT_EQ(BigIntFromString("0x-ff").Hex(), "-ff");
  EXPECT_EQ(BigIntFromString("-0").Hex(), "0");
  EXPECT_FALSE(BigIntFromString("-0").IsNegative());
  EXPECT_EQ(BigIntFromString("0").Hex(), "0");
  EXPECT_EQ(BigIntFromString("ABCDEF0123456789abcdef").Hex(), "abcdef0123456789abcdef");
}

TEST(BigIntFromBytesTest, UnsignedBigEndian) {
  struct Case {
    std::string bytes_hex;
    std::string hex;
  } cases[] = {
      {"", "0"},
      {"0001", "1"},
      {"00000f", "f"},
      {"0f00", "f00"},
      {"ff", "ff"},
      {"80000000000000000000000000000001", "80000000000000000000000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes_hex);
    Int n = BigIntFromBytes(FromHex(c.bytes_hex));
    EXPECT_EQ(n.Hex(), c.hex);
    EXPECT_FALSE(n.IsNegative());
  }
}

TEST(IntTest, MinimalBytesAndHexRoundTrip) {
  EXPECT_EQ(Int().ToBytes(), "");
  EXPECT_EQ(Int(1).ToBytes(), std::string("\x01", 1));
  EXPECT_EQ(BigIntFromString("f00").ToBytes(), std::string("\x0f\x00", 2));
  // The magnitude only: the sign is not part of the bytes.
  EXPECT_EQ(BigIntFromString("-1ff").ToBytes(), std::string("\x01\xff", 2));
  Int n = BigIntFromString("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(BigIntFromBytes(n.ToBytes()), n);
}

TEST(IntTest, CopyMoveAndCompare) {
  Int a = BigIntFromString("1234");
  Int b = a;
  EXPECT_EQ(a, b);
  // Changes b in place through its BIGNUM; a must stay 1234, which shows that the copy owns its
  // own number.
  BN_add_word(b.bn(), 1);
  EXPECT_LT(a, b);
  EXPECT_EQ(a.Hex(), "1234");
  Int c = std::move(b);
  EXPECT_EQ(c.Hex(), "1235");
  EXPECT_TRUE(b.IsZero());  // moved-from is a usable zero
  b = c;
  EXPECT_EQ(b, c);
  EXPECT_GT(Int(5), BigIntFromString("-5"));
  // Unlike a floating-point NaN, an undefined Int equals itself, and it differs from zero even
  // though IsZero holds for it.
  EXPECT_EQ(Int::NotANumber(), Int::NotANumber());
  EXPECT_NE(Int::NotANumber(), Int());
  // 0x1234 is 1 0010 0011 0100 in binary: 13 bits without leading zeros.
  EXPECT_EQ(Int(0x1234).BitLength(), 13);
}

}  // namespace
}  // namespace qz::big
