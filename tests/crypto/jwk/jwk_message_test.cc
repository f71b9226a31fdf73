/*
 * Covers the JSON envelope that carries encrypted data, from struct to text, from text to struct
 * and to a JSON object. InitJwkMessage reports an error for unusable text, and the iv member is
 * left out whenever it is empty.
 */
#include "qz/crypto/jwk/jwk_message.h"

#include <gtest/gtest.h>

#include "qz/json/writer.h"

namespace qz::crypto::jwk {
namespace {

TEST(JwkMessage, WritesMembersInOrderAndOmitsAnEmptyIv) {
  JwkMessage m{.kid = "k", .enc = "A256GCM", .cty = "zv+jwk+json", .iv = "aXY", .data = "ZA"};
  EXPECT_EQ(json::Encode(m), R"({"kid":"k","enc":"A256GCM","cty":"zv+jwk+json","iv":"aXY","data":"ZA"})");
  m.iv = "";
  EXPECT_EQ(json::Encode(m), R"({"kid":"k","enc":"A256GCM","cty":"zv+jwk+json","data":"ZA"})");
}

TEST(JwkMessage, InitParsesAndIgnoresUnknownMembers) {
  auto m = InitJwkMessage(
      R"({"kid":"k","enc":"RSA-OAEP","cty":"c","data":"ZA==","accessed":"2020-01-01T00:00:00Z"})");
  ASSERT_TRUE(m.has_value());
  // The data keeps its padding: parsing stores the base64 text and does not decode it.
  EXPECT_EQ(*m, (JwkMessage{.kid = "k", .enc = "RSA-OAEP", .cty = "c", .iv = "", .data = "ZA=="}));
}

TEST(JwkMessage, InitReportsBadJSON) {
  for (const char* text : {"", "{", "[]", R"({"kid":1})", R"({"data":["x"]})"})
    EXPECT_FALSE(InitJwkMessage(text).has_value()) << text;
  // A bare null is accepted, unlike the empty text and the array above.
  EXPECT_TRUE(InitJwkMessage("null").has_value());
}

TEST(JwkMessage, ToMapStringInterfaceHasTheWrittenMembers) {
  JwkMessage m{.kid = "k", .enc = "e", .cty = "c", .iv = "", .data = "d"};
  auto object = ToMapStringInterface(m);
  ASSERT_TRUE(object.has_value());
  // Whole objects are compared, so an iv member with an empty value would fail here.
  EXPECT_EQ(*object, (nlohmann::json{{"kid", "k"}, {"enc", "e"}, {"cty", "c"}, {"data", "d"}}));
  m.iv = "i";
  EXPECT_EQ(ToMapStringInterface(m)->at("iv"), "i");
}

}  // namespace
}  // namespace qz::crypto::jwk
