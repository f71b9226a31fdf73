/*
 * Checks that decodeSessionKey turns the tokens of the shared vectors into keys with the listed
 * JSON form and raw bytes, and that near misses of a valid token give no key.
 */
#include "qz/client/session/session_token.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::client::session {
namespace {

TEST(DecodeSessionKeyTest, TokensOfTheVectorsGiveTheirKeys) {
  for (const auto& v : qz::testing::VectorList("session_store.json", "keys")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto key = decodeSessionKey(v["expected_token"].get<std::string>());
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->Bytes(), v["expected_key_json"].get<std::string>());
    EXPECT_EQ(key->RawKey(), qz::testing::FromHex(v["key_hex"].get<std::string>()));
  }
}

TEST(DecodeSessionKeyTest, RejectsTextThatIsNoToken) {
  const std::string good = "tO3at9As2sa003N2vrB-se1_bAqxtPkaLLWyMIn1X74";
  ASSERT_TRUE(decodeSessionKey(good).has_value());
  // `good` has 43 characters. These have 42 or 44, swap in a character from outside the URL-safe
  // alphabet, or are empty.
  for (const std::string& bad : {good.substr(0, 42), good + "A", "+" + good.substr(1), "/" + good.substr(1),
                                 good.substr(0, 42) + "=", " " + good.substr(1), std::string()}) {
    EXPECT_FALSE(decodeSessionKey(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace qz::client::session
