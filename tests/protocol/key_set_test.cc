/*
 * Checks sealing a key set, carrying it as JSON and opening it again in two layers: an outer key
 * opens EncSymKey, and the symmetric key found there opens EncPriKey. The outer key is either a
 * parent's RSA pair or a symmetric key under the KID "mp". Fixed sample texts pin the wire form,
 * stored vectors pin ComputeMUK, and shared random key sets serve the round trips. The damage test
 * spoils one layer at a time, starting from a copy of a good set.
 */
#include "qz/protocol/key_set.h"

#include <gtest/gtest.h>

#include "qz/base64/base64.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::protocol {
namespace {

using crypto::KeySet;
using crypto::SymmetricKey;

// RSA key generation is slow; three sets serve every test.
const std::vector<KeySet>& Sets() {
  // Made on the first call and kept for later ones. The tests share these sets, so they are handed
  // out const and a test that needs damage alters its own encrypted copy.
  static const std::vector<KeySet> sets = [] {
    std::vector<KeySet> made;
    for (int i = 0; i < 3; ++i) made.push_back(*crypto::NewRandomKeySet());
    return made;
  }();
  return sets;
}

// The KID is fixed and the fill sets all 32 key bytes, so MUK() called twice gives equal keys,
// while MUK('x') matches the KID but has the wrong bytes.
SymmetricKey MUK(char fill = 'm') { return crypto::NewSymmetricKey("mp", std::string(32, fill)); }

void ExpectSameKeySet(const KeySet& got, const KeySet& want) {
  EXPECT_EQ(got.KID, want.KID);
  EXPECT_EQ(got.SymKey, want.SymKey);
  EXPECT_EQ(got.KeyPair, want.KeyPair);
}

// Must agree member by member with kSampleJSON; the two members left unset here are the ones that
// text shows as null.
EncryptedKeySet SampleSet() {
  EncryptedKeySet set;
  set.UUID = "u1";
  set.EncryptedBy = "mp";
  set.SN = 1;
  set.EncSymKey.kid = "mp";
  set.EncSymKey.enc = "A256GCM";
  set.EncSymKey.cty = "zv+jwk+json";
  set.EncSymKey.iv = "aXY";
  set.EncSymKey.data = "ZA";
  set.EncSymKey.Alg = "PBES2g-HS256";
  set.EncSymKey.P2C = 100000;
  set.EncSymKey.P2S = "c2FsdA";
  set.EncPriKey = {.kid = "u1", .enc = "A256GCM", .cty = "zv+jwk+json", .iv = "aXY", .data = "cA"};
  set.PubKey = {.alg = "RSA-OAEP", .ext = true, .e = "AQAB", .n = "bg", .key_ops = {{"encrypt"}},
                .kty = "RSA", .kid = "u1"};
  return set;
}

constexpr char kSampleJSON[] =
    R"({"uuid":"u1","encryptedBy":"mp","sn":1,)"
    R"("encSymKey":{"kid":"mp","enc":"A256GCM","cty":"zv+jwk+json","iv":"aXY","data":"ZA",)"
    R"("alg":"PBES2g-HS256","p2c":100000,"p2s":"c2FsdA"},)"
    R"("encPriKey":{"kid":"u1","enc":"A256GCM","cty":"zv+jwk+json","iv":"aXY","data":"cA"},)"
    R"("pubKey":{"alg":"RSA-OAEP","ext":true,"e":"AQAB","n":"bg","key_ops":["encrypt"],"kty":"RSA","kid":"u1"},)"
    R"("encSPriKey":null,"spubKey":null})";

TEST(EncryptedKeySet, WritesMembersInOrder) {
  EXPECT_EQ(json::Encode(SampleSet()), kSampleJSON);
  auto back = json::Decode<EncryptedKeySet>(kSampleJSON);
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ(*back, SampleSet());
}

TEST(EncryptedKeySet, PublicKeyEnvelopeHasNoIvButKeepsMUKMembers) {
  EncryptedSymmetricKey key;
  key.kid = "k";
  key.enc = "RSA-OAEP";
  key.cty = "zv+jwk+json";
  key.data = "ZGF0YQ==";
  // An empty iv is left out, but alg, p2c and p2s are written even when empty or zero.
  EXPECT_EQ(json::Encode(key),
            R"({"kid":"k","enc":"RSA-OAEP","cty":"zv+jwk+json","data":"ZGF0YQ==","alg":"","p2c":0,"p2s":""})");
  auto map = key.ToMapStringInterface();
  ASSERT_TRUE(map.has_value());
  // nlohmann objects compare without regard to member order, so this pins which members the map
  // holds: the three password-derivation members are gone here.
  EXPECT_EQ(*map, nlohmann::json::parse(R"({"kid":"k","enc":"RSA-OAEP","cty":"zv+jwk+json","data":"ZGF0YQ=="})"));
}

TEST(EncryptedKeySet, CarriesUninterpretedMembers) {
  std::string text = kSampleJSON;
  // The counts are the lengths of the replaced texts: 12 for the quoted name, 1 for the colon and
  // 4 for null make 17; the shorter spubKey makes 14.
  text.replace(text.find(R"("encSPriKey":null)"), 17, R"("encSPriKey":{"kid":"s","data":[1,2.5,"<"]})");
  text.replace(text.find(R"("spubKey":null)"), 14, R"("spubKey":"opaque")");
  auto set = json::Decode<EncryptedKeySet>(text);
  ASSERT_TRUE(set.has_value()) << set.error().Text();
  // Compared as parsed values, so the way the writer escapes "<" does not matter, only that the
  // content survives.
  auto written = json::Parse(json::Encode(*set));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ((*written)["encSPriKey"], nlohmann::json::parse(R"({"kid":"s","data":[1,2.5,"<"]})"));
  EXPECT_EQ((*written)["spubKey"], "opaque");
}

TEST(EncryptedKeySet, ReadingRejectsMistypedMembers) {
  // In turn: text for an integer, text for an object, a fraction for an integer, a list for an
  // object and an object for text. Reading must fail and not convert.
  for (const char* text : {R"({"sn":"1"})", R"({"encSymKey":"x"})", R"({"encSymKey":{"p2c":1.5}})",
                           R"({"pubKey":[]})", R"({"uuid":{}})"}) {
    EXPECT_FALSE(json::Decode<EncryptedKeySet>(text).has_value()) << text;
  }
}

TEST(EncryptedSymmetricKey, SaltAcceptsPaddingAndIgnoresGarbage) {
  struct Case {
    const char* p2s;
    Bytes want;
  };
  // Salt has no way to report an error: on bad input it returns empty bytes, not the part decoded
  // so far. Five characters fail because the fifth carries just 6 bits, too few for a byte.
  const Case cases[] = {
      {"c2FsdA", "salt"},
      {"c2FsdA==", "salt"},
      {"", ""},
      {"c2F$dA", ""},
      {"c2Fsd", ""},  // a length no padding can complete
  };
  for (const auto& c : cases) {
    EncryptedSymmetricKey key;
    key.P2S = c.p2s;
    EXPECT_EQ(key.Salt(), c.want) << c.p2s;
  }
}

TEST(EncryptedKeySet, ComputeMUKMatchesVectorWithPaddedAndUnpaddedSalt) {
  for (const auto& v : testing::VectorList("account_keys.json", "master_unlock_key", "expected_muk_hex")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto accountKey = crypto::FindAccountKey(v["account_key"].get<std::string>());
    ASSERT_TRUE(accountKey.has_value());
    Bytes salt = testing::FromHex(v["salt_hex"].get<std::string>());
    // Both spellings must lead to the same key, as the salt is decoded before use. Alg, P2C and
    // P2S are the only members set, so the derivation may depend on nothing else in the set.
    for (const std::string& p2s : {base64::RawURLEncode(salt), base64::URLEncode(salt)}) {
      EncryptedKeySet set;
      set.EncSymKey.Alg = v["alg"].get<std::string>();
      set.EncSymKey.P2C = v["iterations"].get<int64_t>();
      set.EncSymKey.P2S = p2s;
      auto muk = set.ComputeMUK(v["email"].get<std::string>(), v["password"].get<std::string>(),
                                **accountKey);
      ASSERT_TRUE(muk.has_value()) << muk.error().Text();
      EXPECT_EQ(testing::ToHex(*muk), v["expected_muk_hex"].get<std::string>()) << p2s;
    }
  }
}

TEST(EncryptedKeySet, KeyPairRoundTrip) {
  const KeySet& child = Sets()[0];
  const KeySet& parent = Sets()[1];
  // The parent's key seals just the child's symmetric key, while the child's private key lies
  // under the child's own symmetric key. That is why EncPriKey.kid is the child's KID although
  // EncryptedBy names the parent. No password is involved, so Alg and P2C stay empty and zero.
  auto encrypted = EncryptKeySetWithKeyPair(child, parent.KeyPair);
  ASSERT_TRUE(encrypted.has_value()) << encrypted.error().Text();
  EXPECT_EQ(encrypted->UUID, child.KID);
  EXPECT_EQ(encrypted->EncryptedBy, parent.KID);
  EXPECT_EQ(encrypted->SN, 1);
  EXPECT_EQ(encrypted->EncSymKey.enc, "RSA-OAEP");
  EXPECT_EQ(encrypted->EncSymKey.Alg, "");
  EXPECT_EQ(encrypted->EncSymKey.P2C, 0);
  EXPECT_EQ(encrypted->EncPriKey.kid, child.KID);
  EXPECT_EQ(encrypted->PubKey, crypto::jwk::PubKeyMsgFromPubKey(child.KeyPair.PublicKey()));
  EXPECT_EQ(encrypted->EncSPriKey, "");

  // Through the wire form and back.
  auto read = json::Decode<EncryptedKeySet>(json::Encode(*encrypted));
  ASSERT_TRUE(read.has_value());
  auto opened = read->DecryptWithKeyPairKey(parent.KeyPair);
  ASSERT_TRUE(opened.has_value()) << opened.error().Text();
  ExpectSameKeySet(*opened, child);

  // An unrelated pair must fail, and so must the parent's own symmetric key, because the envelope
  // was made for the RSA pair.
  EXPECT_FALSE(encrypted->DecryptWithKeyPairKey(Sets()[2].KeyPair).has_value());
  EXPECT_FALSE(encrypted->DecryptWithSymmetricKey(parent.SymKey).has_value());
}

TEST(EncryptedKeySet, PubKeyEncryptionOpensWithTheMatchingPair) {
  const KeySet& child = Sets()[2];
  const KeySet& parent = Sets()[0];
  // Sealing needs just the public half, which also supplies the KID that ends up in EncryptedBy;
  // opening needs the whole pair.
  auto encrypted = EncryptKeySetWithPubKey(child, parent.KeyPair.PublicKey());
  ASSERT_TRUE(encrypted.has_value()) << encrypted.error().Text();
  EXPECT_EQ(encrypted->EncryptedBy, parent.KID);
  auto opened = encrypted->DecryptWithKeyPairKey(parent.KeyPair);
  ASSERT_TRUE(opened.has_value()) << opened.error().Text();
  ExpectSameKeySet(*opened, child);
}

TEST(EncryptedKeySet, SymmetricRoundTripAndWrongKeys) {
  const KeySet& primary = Sets()[0];
  auto encrypted = EncryptKeySetWithSymmetricKey(primary, MUK());
  ASSERT_TRUE(encrypted.has_value()) << encrypted.error().Text();
  EXPECT_EQ(encrypted->EncryptedBy, "mp");
  EXPECT_EQ(encrypted->EncSymKey.kid, "mp");
  auto opened = encrypted->DecryptWithSymmetricKey(MUK());
  ASSERT_TRUE(opened.has_value()) << opened.error().Text();
  ExpectSameKeySet(*opened, primary);

  EXPECT_FALSE(encrypted->DecryptWithSymmetricKey(MUK('x')).has_value());  // wrong password
  // The reverse of the wrong password: right bytes under another KID. The error text must mention
  // the KID, so that a key picked by mistake can be told from one that fails to decrypt.
  SymmetricKey otherKID = crypto::NewSymmetricKey("other", std::string(32, 'm'));
  auto kidError = encrypted->DecryptWithSymmetricKey(otherKID);
  ASSERT_FALSE(kidError.has_value());
  EXPECT_NE(kidError.error().Text().find("KID"), std::string::npos);
}

TEST(EncryptedKeySet, DamagedContentsAreErrors) {
  const KeySet& set = Sets()[1];
  auto good = EncryptKeySetWithSymmetricKey(set, MUK());
  ASSERT_TRUE(good.has_value());

  EncryptedKeySet damagedPriKey = *good;
  // Encrypted with the proper key, so decryption succeeds and the failure has to come from reading
  // the plaintext.
  damagedPriKey.EncPriKey = *set.SymKey.Encrypt("not json");
  EXPECT_FALSE(damagedPriKey.DecryptWithSymmetricKey(MUK()).has_value());

  EncryptedKeySet damagedSymKey = *good;
  // The cast assigns the JwkMessage base alone and keeps Alg, P2C and P2S as they were. The
  // plaintext is valid JSON but a list, not a key object.
  static_cast<crypto::jwk::JwkMessage&>(damagedSymKey.EncSymKey) = *MUK().Encrypt("[1,2]");
  EXPECT_FALSE(damagedSymKey.DecryptWithSymmetricKey(MUK()).has_value());

  EncryptedKeySet missingParts = *good;
  // Here the JSON reads well and the fault lies deeper: "!!" is not base64, so the private
  // exponent cannot be decoded.
  auto partial = crypto::jwk::RsaOaepMessageFromKey(set.KeyPair);
  partial.d = "!!";
  missingParts.EncPriKey = *set.SymKey.Encrypt(partial.Bytes());
  EXPECT_FALSE(missingParts.DecryptWithSymmetricKey(MUK()).has_value());
}

TEST(EncryptedKeySets, ReadsTheListAndFindsThePrimary) {
  auto sets = json::Decode<EncryptedKeySets>(
      R"({"version":3,"keysets":[{"uuid":"a","encryptedBy":"b"},{"uuid":"p1","encryptedBy":"mp"},)"
      R"({"uuid":"p2","encryptedBy":"mp"},{"uuid":"q","encryptedBy":"MP"}]})");
  ASSERT_TRUE(sets.has_value()) << sets.error().Text();
  EXPECT_EQ(sets->Version, 3);
  ASSERT_TRUE(sets->KeySets.has_value());
  ASSERT_EQ(sets->KeySets->size(), 4u);
  // Of the two sets encrypted by "mp" the first in the list wins, giving p1; "MP" does not match,
  // because case counts.
  ASSERT_NE(sets->EncryptedByMP(), nullptr);
  EXPECT_EQ(sets->EncryptedByMP()->UUID, "p1");

  // An unset list is written as null and an empty one as [], so the optional must not be flattened
  // to a plain vector. EncryptedByMP returns null for both.
  EncryptedKeySets none;
  EXPECT_EQ(none.EncryptedByMP(), nullptr);
  EXPECT_EQ(json::Encode(none), R"({"version":0,"keysets":null})");
  none.KeySets.emplace();
  EXPECT_EQ(json::Encode(none), R"({"version":0,"keysets":[]})");
  EXPECT_EQ(none.EncryptedByMP(), nullptr);

  EXPECT_FALSE(json::Decode<EncryptedKeySets>(R"({"keysets":{}})").has_value());
}

}  // namespace
}  // namespace qz::protocol
