/*
 * Checks the JSON messages for RSA keys: reading, writing, turning them into key objects, and the
 * display form. PubKeyMsg holds the public members and RsaOaepMessage adds the private ones, all
 * as base64url text. Key() decodes that text, so a bad member is reported there and not while the
 * JSON is read. The display form wraps the public members and, if one can be made, a fingerprint.
 */
#include "qz/crypto/jwk/rsa_key_json.h"

#include <gtest/gtest.h>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::crypto::jwk {
namespace {

const nlohmann::json& Vectors() {
  static const nlohmann::json vectors = testing::LoadVectors("rsa_oaep.json");
  return vectors;
}

// Decodes anew on each call, so a test may spoil its copy without affecting the others.
RsaOaepMessage PairMessage() {
  auto m = json::Decode<RsaOaepMessage>(Vectors()["pair_RSA_OAEP"]["expected_json"].get<std::string>());
  EXPECT_TRUE(m.has_value());
  return *m;
}

PubKeyMsg PublicMessage() {
  auto m = json::Decode<PubKeyMsg>(Vectors()["public_key_json"].get<std::string>());
  EXPECT_TRUE(m.has_value());
  return *m;
}

TEST(PubKeyMsg, FromPubKeyMatchesVector) {
  auto pair = PairMessage().Key();
  ASSERT_TRUE(pair.has_value());
  PubKeyMsg message = PubKeyMsgFromPubKey(pair->PublicKey());
  // Three routes must agree: the public half of the decoded pair, the public part of the pair's
  // message, and the stored public message.
  EXPECT_EQ(json::Encode(message), Vectors()["public_key_json"].get<std::string>());
  EXPECT_EQ(message, PairMessage().Public());
  EXPECT_EQ(message, PublicMessage());
}

TEST(PubKeyMsg, KeyDecodesTheParts) {
  auto key = PublicMessage().Key();
  ASSERT_TRUE(key.has_value());
  auto pair = PairMessage().Key();
  EXPECT_EQ(*key, pair->PublicKey());

  PubKeyMsg padded = PublicMessage();
  padded.e = "AQAB";
  padded.n += "==";  // 342 characters: padding restores 344
  auto from_padded = padded.Key();
  ASSERT_TRUE(from_padded.has_value());
  EXPECT_EQ(from_padded->n, key->n);

  PubKeyMsg unknown = PublicMessage();
  unknown.alg = "RSA1_5";
  // An unknown algorithm name is no decoding error; the key is made with kNone.
  EXPECT_EQ(unknown.Key()->alg, RsaOaepAlg::kNone);
}

TEST(PubKeyMsg, KeyReportsTheFirstDecodingError) {
  PubKeyMsg bad_e = PublicMessage();
  // The plus sign belongs to the standard base64 alphabet and not to the URL one, so decoding
  // stops at index 1.
  bad_e.e = "A+AB";
  EXPECT_EQ(bad_e.Key().error().Text(), "illegal base64 data at input byte 1");
  PubKeyMsg bad_n = PublicMessage();
  // A single character carries 6 bits, too few for a byte.
  bad_n.n = "x";
  EXPECT_FALSE(bad_n.Key().has_value());
}

TEST(PubKeyMsg, DisplayJSONMatchesVector) {
  const std::string expected = Vectors()["public_key_display_json"];
  EXPECT_EQ(PublicMessage().ToJSON(), expected);
  // The pair's message gives the same display text as the public one, so none of its private
  // members show.
  EXPECT_EQ(PairMessage().ToJSON(), expected);
}

TEST(PubKeyMsg, DisplayJSONNeverHoldsPrivateMembers) {
  auto display = json::Parse(PairMessage().ToJSON());
  ASSERT_TRUE(display.has_value());
  const auto& pub = display->at("pubKey");
  for (const char* member : {"d", "p", "q", "dp", "dq", "qi"}) EXPECT_FALSE(pub.contains(member)) << member;
  // The seven are alg, ext, e, n, key_ops, kty and kid; the outer object holds pubKey and
  // fingerprint. The counts would also catch a member that the list above does not name.
  EXPECT_EQ(pub.size(), 7u);
  EXPECT_EQ(display->size(), 2u);
}

TEST(PubKeyMsg, DisplayJSONLeavesOutAFingerprintThatCannotBeMade) {
  PubKeyMsg bad = PublicMessage();
  bad.n = "!";
  std::string display = bad.ToJSON();
  EXPECT_EQ(display.find("fingerprint"), std::string::npos);
  EXPECT_TRUE(display.starts_with(R"({"pubKey":{"alg":"RSA-OAEP")")) << display;

  RsaOaepMessage bad_private = PairMessage();
  // The fingerprint needs only e and n, but the pair's one goes through the whole key, so a bad qi
  // is enough to prevent it.
  bad_private.qi = "!";
  EXPECT_FALSE(bad_private.Fingerprint().has_value());
  EXPECT_EQ(bad_private.ToJSON().find("fingerprint"), std::string::npos);
}

TEST(PubKeyMsg, EmptyMessageIsWrittenWithEveryMember) {
  // Nothing is left out when empty, and a key_ops that was not set is written as null.
  EXPECT_EQ(json::Encode(PubKeyMsg{}),
            R"({"alg":"","ext":false,"e":"","n":"","key_ops":null,"kty":"","kid":""})");
}

TEST(RsaOaepMessage, KeyReportsTheFirstDecodingErrorInOrder) {
  // Members are decoded d, dp, dq, e, n, p, q, qi: a bad d hides a bad qi.
  RsaOaepMessage m = PairMessage();
  m.qi = "q+";
  m.d = "*";
  auto got = m.Key();
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Text(), "illegal base64 data at input byte 0");
  // With d repaired, decoding reaches qi, whose plus sign stands at index 1.
  m.d = PairMessage().d;
  EXPECT_EQ(m.Key().error().Text(), "illegal base64 data at input byte 1");
}

TEST(RsaOaepMessage, ReadsWhatTheObjectHolds) {
  auto m = json::Decode<RsaOaepMessage>(R"({"kty":"RSA","key_ops":[],"unknown":true})");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->kty, "RSA");
  // An empty list that was read stays an empty list and is written as [], apart from the null of
  // an unset one.
  EXPECT_EQ(m->key_ops, std::vector<std::string>{});
  EXPECT_EQ(m->Bytes(),
            R"({"alg":"","ext":false,"e":"","n":"","key_ops":[],"kty":"RSA","kid":"","d":"","dp":"","dq":"","p":"","q":"","qi":""})");
  EXPECT_FALSE(json::Decode<RsaOaepMessage>(R"({"d":1})").has_value());
}

}  // namespace
}  // namespace qz::crypto::jwk
