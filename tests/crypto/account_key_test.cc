/*
 * Exercises account keys from text to derived secret. A key comes either from FindAccountKey,
 * which parses text, or from NewRandomAccountKey, which draws one, and both return a result that
 * has to be tested before the pointer inside it is followed. The parts of a key are compared with
 * the vectors in account_keys.json or with the parts of a second key parsed from the first one's
 * String().
 */
#include "qz/crypto/account_key.h"

#include <set>

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::crypto {
namespace {

using qz::testing::VectorList;
using qz::testing::ToHex;

TEST(FindAccountKeyTest, Vectors) {
  for (const auto& v : VectorList("account_keys.json", "find_account_key")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto key = FindAccountKey(v["input"].get<std::string>());
    // The error branch must end in continue: reading a member that a const nlohmann object does
    // not hold is undefined, so the expected_ members are looked up just for vectors that should
    // parse.
    if (v.contains("error")) {
      ASSERT_FALSE(key);
      EXPECT_EQ(key.error().Message(), v["error"].get<std::string>());
      continue;
    }
    // gtest evaluates the streamed text on failure only, so error() is not called on a result that
    // holds a key.
    ASSERT_TRUE(key) << key.error().Text();
    EXPECT_EQ((*key)->Format(), v["expected_format"].get<std::string>());
    EXPECT_EQ((*key)->UUID(), v["expected_uuid"].get<std::string>());
    EXPECT_EQ((*key)->Key(), v["expected_key"].get<std::string>());
    EXPECT_EQ((*key)->String(), v["expected_display"].get<std::string>());
  }
}

TEST(FindAccountKeyTest, DisplayFormParsesBack) {
  for (std::string text : {"A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF",
                           "A2-7HQBMT-X4D9K-RW2PN-C8FZE-3LVJA-Y6SG5"}) {
    auto key = FindAccountKey(text);
    ASSERT_TRUE(key);
    auto again = FindAccountKey((*key)->String());
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->Format(), (*key)->Format());
    EXPECT_EQ((*again)->UUID(), (*key)->UUID());
    EXPECT_EQ((*again)->Key(), (*key)->Key());
    // Six dashes join the parts: A2 gives 2 + 6 + 25 characters and 6 dashes, 39 in all, and the
    // longer A3 secret of 26 makes it 40.
    EXPECT_EQ((*key)->String().size(), (*key)->Format() == "A2" ? 39u : 40u);
  }
}

TEST(FindAccountKeyTest, MalformedInputNeverCrashes) {
  // Empty text, broken UTF-8, dashes alone, and A3 with 31 NULs, which is 33 bytes where an
  // undashed A3 key has 34. All of them must end in the same length error.
  for (std::string text : {std::string(), std::string("\xff\xfe\xc3"), std::string(10000, '-'),
                           std::string("A3") + std::string(31, '\0'), std::string("a2\xe2\x80")}) {
    auto key = FindAccountKey(text);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().Message(), "invalid account key length.");
  }
}

TEST(AccountKeyTest, HKDFVectors) {
  for (const auto& v : VectorList("account_keys.json", "account_key_hkdf")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto key = FindAccountKey(v["display"].get<std::string>());
    ASSERT_TRUE(key);
    // These three parts are the HKDF inputs, so a mismatch here explains a wrong secret below: the
    // key is the input keying material, the UUID the salt and the format the info.
    EXPECT_EQ((*key)->Key(), v["ikm"].get<std::string>());
    EXPECT_EQ((*key)->UUID(), v["salt"].get<std::string>());
    EXPECT_EQ((*key)->Format(), v["info"].get<std::string>());
    auto secret = (*key)->HKDF();
    ASSERT_TRUE(secret);
    EXPECT_EQ(ToHex(*secret), v["expected_hex"].get<std::string>());
  }
}

TEST(AccountKeyTest, FormatNamesAndLengths) {
  EXPECT_EQ(FormatName(AccountKeyFormat::A2), "A2");
  EXPECT_EQ(FormatName(AccountKeyFormat::A3), "A3");
  // The numeric values are pinned as well, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(AccountKeyFormat::A2), 0);
  EXPECT_EQ(static_cast<int>(AccountKeyFormat::A3), 1);
  EXPECT_EQ(SecretLength(AccountKeyFormat::A2), 25u);
  EXPECT_EQ(SecretLength(AccountKeyFormat::A3), 26u);
  EXPECT_EQ(kAccountKeyCharacters.size(), 31u);
}

TEST(NewRandomAccountKeyTest, WellFormedAndDifferent) {
  std::set<std::string> seen;
  std::set<char> characters;
  // Each key draws 6 UUID and 26 secret characters, so 50 keys give the 1600 draws counted on
  // below.
  for (int i = 0; i < 50; ++i) {
    auto key = NewRandomAccountKey();
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)->Format(), "A3");
    EXPECT_EQ((*key)->UUID().size(), 6u);
    EXPECT_EQ((*key)->Key().size(), 26u);
    for (char c : (*key)->UUID() + (*key)->Key()) {
      EXPECT_NE(kAccountKeyCharacters.find(c), std::string_view::npos) << c;
      characters.insert(c);
    }
    auto parsed = FindAccountKey((*key)->String());
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)->Key(), (*key)->Key());
    EXPECT_EQ((*parsed)->UUID(), (*key)->UUID());
    seen.insert((*key)->String());
  }
  EXPECT_EQ(seen.size(), 50u);
  // 1600 draws leave out one of the 31 characters with probability < 1e-20.
  EXPECT_EQ(characters.size(), kAccountKeyCharacters.size());
}

}  // namespace
}  // namespace qz::crypto
