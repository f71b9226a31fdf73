/*
 * Checks UUID bytes and both text forms against shared JSON vectors, then covers what needs no
 * vector: overlong and empty input, the default value, and random generation. Vector checks carry
 * the entry's name, so a failure identifies its case.
 */
#include "qz/uuid/uuid.h"

#include <set>

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::uuid {
namespace {

using testing::FromHex;

TEST(UUID, FormsMatchVectors) {
  for (const auto& v : testing::VectorList("encodings.json", "uuid_forms")) {
    Bytes bytes = FromHex(v["bytes_hex"].get<std::string>());
    UUID id = NewFromBytes(bytes);
    EXPECT_EQ(id.Bytes(), bytes) << v["name"];
    EXPECT_EQ(id.Long(), v["long"]) << v["name"];
    EXPECT_EQ(id.Short(), v["short"]) << v["name"];
  }
}

TEST(UUID, NewFromBytesMatchesVectors) {
  for (const auto& v : testing::VectorList("encodings.json", "uuid_new_from_bytes")) {
    UUID id = NewFromBytes(FromHex(v["input_hex"].get<std::string>()));
    EXPECT_EQ(id.Bytes(), FromHex(v["uuid_hex"].get<std::string>())) << v["name"];
    EXPECT_EQ(id.Long(), v["long"]) << v["name"];
  }
}

TEST(UUID, NewFromBytesTakesTheFirstSixteenOfMore) {
  // Eighteen bytes go in, so the trailing 10 and 11 must be dropped.
  Bytes bytes = FromHex("000102030405060708090a0b0c0d0e0f1011");
  EXPECT_EQ(NewFromBytes(bytes).Bytes(), bytes.substr(0, 16));
}

// The zero UUID in both text forms, and the one made of no bytes.
TEST(UUID, DefaultIsZero) {
  UUID zero;
  EXPECT_EQ(zero.Bytes(), Bytes(16, '\0'));
  EXPECT_EQ(zero.Long(), "00000000-0000-0000-0000-000000000000");
  // Five zero bits encode as 'a', the alphabet's first letter.
  EXPECT_EQ(zero.Short(), std::string(26, 'a'));
  EXPECT_EQ(NewFromBytes(""), zero);
}

TEST(UUID, NewIsRandomAndShortIsWellFormed) {
  std::set<std::string> seen;
  for (int i = 0; i < 32; ++i) {
    auto id = New();
    // Must be fatal, since id is dereferenced next.
    ASSERT_TRUE(id.has_value());
    std::string s = id->Short();
    // 26 characters of 5 bits hold 130 bits; 25 would hold only 125, short of 128.
    ASSERT_EQ(s.size(), 26u);
    EXPECT_EQ(s.find_first_not_of("abcdefghijklmnopqrstuvwxyz234567"), std::string::npos) << s;
    // 128 bits leave two zero bits in the last character.
    EXPECT_NE(std::string("aeimquy4").find(s.back()), std::string::npos) << s;
    // 32 hex digits plus four hyphens.
    EXPECT_EQ(id->Long().size(), 36u);
    seen.insert(s);
  }
  // The set collapses duplicates, so any repeated id lowers the count below 32.
  EXPECT_EQ(seen.size(), 32u);
}

}  // namespace
}  // namespace qz::uuid
