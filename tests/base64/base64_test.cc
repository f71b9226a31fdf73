/*
 * Checks the URL-alphabet base64 functions against the shared vector file and with a few fixed
 * strings; where a vector carries error_kind, the decoder only has to fail, not to name that kind.
 */
#include "qz/base64/base64.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::base64 {
namespace {

using testing::FromHex;

TEST(Base64, EncodeVectors) {
  for (const auto& v : testing::VectorList("encodings.json", "raw_url_encode"))
    EXPECT_EQ(RawURLEncode(FromHex(v["input_hex"].get<std::string>())), v["expected"]) << v["name"];
}

TEST(Base64, DecodeVectors) {
  for (const auto& v : testing::VectorList("encodings.json", "raw_url_decode")) {
    auto got = RawURLDecode(v["input"].get<std::string>());
    if (v.contains("error_kind")) {
      EXPECT_FALSE(got.has_value()) << v["name"];
    } else {
      ASSERT_TRUE(got.has_value()) << v["name"];
      EXPECT_EQ(*got, FromHex(v["expected_hex"].get<std::string>())) << v["name"];
    }
  }
}

TEST(Base64, StrictRejectsPadding) {
  EXPECT_EQ(*RawURLDecodeStrict("YWI"), "ab");
  EXPECT_FALSE(RawURLDecodeStrict("YWI=").has_value());
  // One character carries six bits, too few for a byte, so no text of this length can decode.
  EXPECT_FALSE(RawURLDecodeStrict("Y").has_value());
  EXPECT_EQ(URLEncode("ab"), "YWI=");
}

}  // namespace
}  // namespace qz::base64
