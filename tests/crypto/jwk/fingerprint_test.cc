/*
 * Checks the fingerprint of an RSA key, a digest over its exponent and modulus together with a
 * readable text. The tests rebuild the digest input by hand, then show that the key objects and
 * the JSON messages lead to the same text, whether private or public. What differs between them is
 * the list of uses, which comes from key_ops when the fingerprint is made from a message.
 */
#include "qz/crypto/jwk/fingerprint.h"

#include <gtest/gtest.h>

#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/crypto/sha/sha.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::crypto::jwk {
namespace {

using testing::FromHex;

const nlohmann::json& Vectors() {
  // Loaded at the first call and kept, so the reference returned stays valid for the whole run.
  static const nlohmann::json vectors = testing::LoadVectors("rsa_oaep.json");
  return vectors;
}

TEST(Fingerprint, MatchesVectors) {
  for (const auto& v : testing::VectorList("rsa_oaep.json", "fingerprints")) {
    Bytes e = FromHex(v["e_hex"].get<std::string>());
    Bytes n = FromHex(v["n_hex"].get<std::string>());
    Fingerprint f = NewRSAFingerprint(e, n);
    EXPECT_EQ(f.legible, v["expected_legible"].get<std::string>()) << v["name"];
    // The digest input is the length of e in decimal, a NUL, then e and n. For the exponent 01 00
    // 01 it starts with the character 3, a NUL and those three bytes.
    Bytes input = std::to_string(e.size());
    // Appended as a character: the string literal "\0" would add nothing.
    input += '\0';
    input += e;
    input += n;
    EXPECT_TRUE(input.starts_with(FromHex(v["digest_input_prefix_hex"].get<std::string>()))) << v["name"];
    // The stored digest is the first 24 of the 32 bytes of SHA-256.
    EXPECT_EQ(f.data, sha::Sha256(input).substr(0, 24)) << v["name"];
    EXPECT_EQ(f.legible.size(), 55u);
    EXPECT_EQ(f.kind, "RSA");
    EXPECT_EQ(f.uses, std::vector<std::string>{"encrypt"});
    EXPECT_EQ(f.kid, "");
    EXPECT_EQ(f.owner_uuid, "");
  }
}

TEST(Fingerprint, GivenUsesAreKept) {
  EXPECT_EQ(NewRSAFingerprint("\x03", "\x0b", {"decrypt"}).uses, std::vector<std::string>{"decrypt"});
  // An empty list of uses counts as none given and falls back to encrypt.
  EXPECT_EQ(NewRSAFingerprint("\x03", "\x0b", {}).uses, std::vector<std::string>{"encrypt"});
}

TEST(Fingerprint, SameLegibleTextForEveryFormOfTheKey) {
  auto pair_message =
      json::Decode<RsaOaepMessage>(Vectors()["pair_RSA_OAEP"]["expected_json"].get<std::string>());
  auto pub_message = json::Decode<PubKeyMsg>(Vectors()["public_key_json"].get<std::string>());
  ASSERT_TRUE(pair_message.has_value() && pub_message.has_value());
  auto pair = pair_message->Key();
  auto pub = pub_message->Key();
  ASSERT_TRUE(pair.has_value() && pub.has_value());

  // The first fingerprint vector belongs to the same key as the pair and the public key above.
  const std::string expected = testing::VectorList("rsa_oaep.json", "fingerprints").at(0)["expected_legible"];
  const std::vector<std::string> key_ops = {"encrypt", "decrypt"};
  EXPECT_EQ(pair->Fingerprint().legible, expected);
  EXPECT_EQ(pair->Fingerprint().uses, std::vector<std::string>{"encrypt"});
  EXPECT_EQ(pub->Fingerprint().legible, expected);
  EXPECT_EQ(pub_message->Fingerprint()->legible, expected);
  EXPECT_EQ(pub_message->Fingerprint()->uses, key_ops);
  EXPECT_EQ(pair_message->Fingerprint()->legible, expected);
  EXPECT_EQ(pair_message->Fingerprint()->uses, key_ops);
}

TEST(Fingerprint, WritesItsMembersButNotTheDigest) {
  // The length is passed because the exponent contains a NUL, at which a plain literal would end.
  Fingerprint f = NewRSAFingerprint(Bytes("\x01\x00\x01", 3), "\xc5");
  f.kid = "k";
  f.owner_uuid = "o";
  std::string text = json::Encode(f);
  EXPECT_EQ(text, R"({"kty":"RSA","kid":"k","keyOps":["encrypt"],"legible":")" + f.legible +
                      R"(","owner":"o"})");
  auto back = json::Decode<Fingerprint>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->legible, f.legible);
  // The digest is not in the JSON, so a fingerprint that has been read back has its readable text
  // but empty data.
  EXPECT_EQ(back->data, "");
}

}  // namespace
}  // namespace qz::crypto::jwk
