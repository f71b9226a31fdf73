/*
 * Checks RSA-OAEP encryption and decryption with keys held as raw byte strings. A pair is read
 * from the vectors or made by NewRsaOaep, encrypts into a JwkMessage and decrypts one. The
 * algorithm stored in the key selects the hash, whatever the message says. Decrypt compares the
 * kid, then decodes the data, and only then touches the key parts. The parts are public members
 * that can be changed at will, so the later tests damage or replace them and watch the errors and
 * the cached key.
 */
#include "qz/crypto/jwk/rsa_oaep.h"

#include <gtest/gtest.h>

#include "qz/base64/base64.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::crypto::jwk {
namespace {

using testing::FromHex;

const nlohmann::json& Vectors() {
  static const nlohmann::json vectors = testing::LoadVectors("rsa_oaep.json");
  return vectors;
}

// Returns a pair of its own to each caller, so tests can change its parts. A name that cannot be
// decoded is recorded as a failure, but the result is still dereferenced, so it must be one of the
// pairs in the vector file.
RsaOaep VectorPair(const std::string& name) {
  auto message = json::Decode<RsaOaepMessage>(Vectors()[name]["expected_json"].get<std::string>());
  EXPECT_TRUE(message.has_value()) << name;
  auto pair = message->Key();
  EXPECT_TRUE(pair.has_value()) << name;
  return *pair;
}

Bytes Flip(Bytes b) {
  // Changes one byte in the middle and keeps the length. In the 256-byte modulus that is index
  // 128, so the last byte, and with it the parity, stays as it was.
  if (!b.empty()) b[b.size() / 2] ^= 0x41;
  return b;
}

JwkMessage ParseMessage(const nlohmann::json& text) {
  auto message = InitJwkMessage(text.get<std::string>());
  EXPECT_TRUE(message.has_value());
  return *message;
}

TEST(RsaOaepAlg, NamesAndHashes) {
  EXPECT_EQ(String(RsaOaepAlg::kNone), "");
  EXPECT_EQ(String(RsaOaepAlg::kRsaOaep), "RSA-OAEP");
  EXPECT_EQ(String(RsaOaepAlg::kRsaOaep256), "RSA-OAEP-256");
  EXPECT_EQ(RsaOaepAlgFromName("RSA-OAEP"), RsaOaepAlg::kRsaOaep);
  EXPECT_EQ(RsaOaepAlgFromName("RSA-OAEP-256"), RsaOaepAlg::kRsaOaep256);
  // The lookup is exact: lower case, an unlisted hash size and another kind of algorithm all give
  // kNone.
  for (const char* other : {"", "rsa-oaep", "RSA-OAEP-512", "A256GCM"})
    EXPECT_EQ(RsaOaepAlgFromName(other), RsaOaepAlg::kNone) << other;
  EXPECT_EQ(Hash(RsaOaepAlg::kNone), nullptr);
  EXPECT_NE(Hash(RsaOaepAlg::kRsaOaep), nullptr);
  // Each algorithm must have its own hash, and kNone has none at all.
  EXPECT_NE(Hash(RsaOaepAlg::kRsaOaep), Hash(RsaOaepAlg::kRsaOaep256));
}

TEST(RsaOaep, PairJSONRoundTripsForBothAlgorithms) {
  // Both pairs consist of the same key bytes and differ in algorithm, so the hex parts of the
  // first serve for both.
  const auto& hex = Vectors()["pair_RSA_OAEP"];
  for (auto [name, alg] : {std::pair{"pair_RSA_OAEP", RsaOaepAlg::kRsaOaep},
                           std::pair{"pair_RSA_OAEP_256", RsaOaepAlg::kRsaOaep256}}) {
    RsaOaep pair = VectorPair(name);
    EXPECT_EQ(pair.alg, alg) << name;
    EXPECT_EQ(pair.kid, "7afzetjo4hnfxuhbrruontqjpq");
    for (auto [part, bytes] : {std::pair{"n", &pair.n}, {"e", &pair.e}, {"d", &pair.d}, {"p", &pair.p},
                               {"q", &pair.q}, {"dp", &pair.dp}, {"dq", &pair.dq}, {"qi", &pair.qi}})
      EXPECT_EQ(*bytes, FromHex(hex[std::string(part) + "_hex"].get<std::string>())) << name << " " << part;
    // Writing the key back must give the text it was read from, byte for byte.
    EXPECT_EQ(RsaOaepMessageFromKey(pair).Bytes(), Vectors()[name]["expected_json"].get<std::string>());
  }
}

TEST(RsaOaep, DecryptsVectorCiphertexts) {
  for (const auto& v : testing::VectorList("rsa_oaep.json", "ciphertexts")) {
    RsaOaep pair = VectorPair(v["key"]);
    // The list mixes two kinds of vector. Those with a ciphertext describe a seal and name their
    // message and plaintext differently from those meant for opening alone.
    bool from_seal = v.contains("expected_ciphertext_hex");
    JwkMessage message = ParseMessage(from_seal ? v["expected_message_json"] : v["message_json"]);
    auto got = pair.Decrypt(message);
    if (v.contains("error")) {
      // As above, an expected error ends the round before the plaintext is looked up.
      ASSERT_FALSE(got.has_value()) << v["name"];
      EXPECT_EQ(got.error().Text(), v["error"].get<std::string>()) << v["name"];
      continue;
    }
    ASSERT_TRUE(got.has_value()) << v["name"] << ": " << got.error().Text();
    EXPECT_EQ(*got, v[from_seal ? "plaintext" : "expected_plaintext"].get<std::string>()) << v["name"];
  }
}

// OAEP draws its seed at random, so the vectors' ciphertexts cannot be
// reproduced; their envelopes can.
TEST(RsaOaep, EnvelopeOfVectorCiphertexts) {
  for (const auto& v : testing::VectorList("rsa_oaep.json", "ciphertexts", "expected_ciphertext_hex")) {
    RsaOaep pair = VectorPair(v["key"]);
    Bytes ciphertext = FromHex(v["expected_ciphertext_hex"].get<std::string>());
    // The envelope is built from the kid, the algorithm and a ready ciphertext, with no RSA work,
    // which is why it can be compared exactly.
    JwkMessage message = RsaOaepEnvelope(pair.kid, pair.alg, ciphertext);
    EXPECT_EQ(json::Encode(message), v["expected_message_json"].get<std::string>()) << v["name"];
    // A 2048-bit key gives 256 bytes of ciphertext. That is 85 groups of three and one byte over,
    // so 86 groups of four characters, the last of them padded with two equals signs.
    EXPECT_EQ(message.data.size(), 344u);
    EXPECT_TRUE(message.data.ends_with("==")) << v["name"];
  }
}

TEST(RsaOaep, EncryptionRoundTripsAndIsRandomised) {
  for (const char* name : {"pair_RSA_OAEP", "pair_RSA_OAEP_256"}) {
    RsaOaep pair = VectorPair(name);
    auto a = pair.Encrypt("vault key");
    // The public half must do as well as the pair, with a message that the pair can open.
    auto b = pair.PublicKey().Encrypt("vault key");
    ASSERT_TRUE(a.has_value() && b.has_value()) << name;
    for (const auto& m : {*a, *b}) {
      EXPECT_EQ(m.kid, pair.kid);
      EXPECT_EQ(m.enc, String(pair.alg));
      EXPECT_EQ(m.cty, "zv+jwk+json");
      EXPECT_EQ(m.iv, "");
      EXPECT_EQ(m.data.size(), 344u);
      EXPECT_TRUE(m.data.ends_with("=="));
      auto opened = pair.Decrypt(m);
      ASSERT_TRUE(opened.has_value()) << name << ": " << opened.error().Text();
      EXPECT_EQ(*opened, "vault key");
    }
    // Equal plaintexts under one key still differ in ciphertext, because of the random OAEP seed.
    EXPECT_NE(a->data, b->data);
    // RSA-OAEP uses no iv, so the written message does not have the member.
    EXPECT_EQ(json::Encode(*a).find("\"iv\""), std::string::npos);
  }
}

TEST(RsaOaep, HashOfTheKeysAlgIsUsed) {
  RsaOaep sha1 = VectorPair("pair_RSA_OAEP");
  RsaOaep sha256 = VectorPair("pair_RSA_OAEP_256");
  auto message = sha1.Encrypt("which hash");
  ASSERT_TRUE(message.has_value());
  // Same key bytes, other hash: OAEP decoding fails.
  auto got = sha256.Decrypt(*message);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Text(), "crypto/rsa: decryption error");
}

TEST(RsaOaep, LargestPlaintextDependsOnTheHash) {
  struct Case {
    const char* pair;
    size_t size;
    bool ok;
  };
  // OAEP takes twice the hash length plus 2 from the 256 bytes of the modulus. SHA-1 leaves 256 -
  // 42 = 214 and SHA-256 leaves 256 - 66 = 190, so each limit is tried along with one byte more.
  for (Case c : {Case{"pair_RSA_OAEP", 214, true}, Case{"pair_RSA_OAEP", 215, false},
                 Case{"pair_RSA_OAEP_256", 190, true}, Case{"pair_RSA_OAEP_256", 191, false}}) {
    RsaOaep pair = VectorPair(c.pair);
    Bytes plaintext(c.size, 'p');
    auto message = pair.Encrypt(plaintext);
    ASSERT_EQ(message.has_value(), c.ok) << c.pair << " " << c.size;
    if (c.ok) EXPECT_EQ(*pair.Decrypt(*message), plaintext);
    else EXPECT_EQ(message.error().Text(), "crypto/rsa: message too long for RSA key size");
  }
}

TEST(RsaOaep, KIDIsCheckedBeforeAnyOtherStep) {
  RsaOaep pair = VectorPair("pair_RSA_OAEP");
  pair.d = pair.p = "";  // any RSA work would fail on these
  // The data is bad base64 as well, so this message is wrong in three ways and the error shows
  // which check comes first.
  JwkMessage message{.kid = "someone", .enc = "RSA-OAEP", .cty = "", .iv = "", .data = "!!"};
  auto got = pair.Decrypt(message);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Text(),
            "Attempting to decrypt message with KID someone using KID 7afzetjo4hnfxuhbrruontqjpq. "
            "Client used wrong Key.");

  // With the right kid the data is decoded next, still before the key.
  message.kid = pair.kid;
  got = pair.Decrypt(message);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().Text().starts_with("illegal base64 data")) << got.error().Text();
}

TEST(RsaOaep, UnpaddedDataStillDecrypts) {
  RsaOaep pair = VectorPair("pair_RSA_OAEP_256");
  auto message = pair.Encrypt("no padding");
  ASSERT_TRUE(message.has_value());
  // The text is decoded and encoded again without its two equals signs, so Decrypt must take both
  // forms.
  message->data = base64::RawURLEncode(*base64::RawURLDecode(message->data));
  EXPECT_EQ(*pair.Decrypt(*message), "no padding");
}

TEST(RsaOaep, AlteredCiphertextFails) {
  RsaOaep pair = VectorPair("pair_RSA_OAEP");
  auto message = pair.Encrypt("integrity");
  ASSERT_TRUE(message.has_value());
  Bytes ciphertext = *base64::RawURLDecode(message->data);
  // The first byte, one inside and the last. The error is the same for each and does not tell
  // where the change lies.
  for (size_t at : {size_t{0}, size_t{100}, ciphertext.size() - 1}) {
    Bytes altered = ciphertext;
    altered[at] ^= 0x10;
    JwkMessage tampered = *message;
    tampered.data = base64::URLEncode(altered);
    auto got = pair.Decrypt(tampered);
    ASSERT_FALSE(got.has_value()) << at;
    EXPECT_EQ(got.error().Text(), "crypto/rsa: decryption error");
  }
  // Longer than the modulus.
  JwkMessage longer = *message;
  // 257 bytes cannot be a ciphertext for a 256-byte modulus.
  longer.data = base64::URLEncode(ciphertext + "x");
  EXPECT_FALSE(pair.Decrypt(longer).has_value());
}

TEST(RsaOaep, NoAlgorithmFailsClearly) {
  RsaOaep pair = VectorPair("pair_RSA_OAEP");
  // Encrypted while the algorithm is still set, so that Decrypt later gets a proper message and
  // the missing algorithm is what it objects to.
  auto message = pair.Encrypt("x");
  ASSERT_TRUE(message.has_value());
  pair.alg = RsaOaepAlg::kNone;
  auto encrypted = pair.Encrypt("x");
  ASSERT_FALSE(encrypted.has_value());
  EXPECT_EQ(encrypted.error().Text(), "crypto/rsa: the key names no RSA-OAEP algorithm");
  auto decrypted = pair.Decrypt(*message);
  ASSERT_FALSE(decrypted.has_value());
  EXPECT_EQ(decrypted.error().Text(), "crypto/rsa: the key names no RSA-OAEP algorithm");
}

TEST(RsaOaep, PublicKeyCannotDecrypt) {
  RsaOaep pair = VectorPair("pair_RSA_OAEP");
  auto message = pair.Encrypt("x");
  ASSERT_TRUE(message.has_value());
  // The public key offers Decrypt too, but it ends in an error even for a message made for this
  // very key.
  auto got = pair.PublicKey().Decrypt(*message);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Text(), "Cannot decrypt with a public key");
}

// Damaged private parts must give an error or, where OpenSSL can still
// recover the plaintext from the parts that agree, the right plaintext;
// never a crash, and never another plaintext.
TEST(RsaOaep, DamagedPrivateKeysNeverCrash) {
  const RsaOaep good = VectorPair("pair_RSA_OAEP");
  // One message made with the undamaged key serves for all the cases.
  auto message = good.Encrypt("fragile");
  ASSERT_TRUE(message.has_value());
  const char* kEmpty = "crypto/rsa: invalid key: empty or zero part";
  const char* kDecryption = "crypto/rsa: decryption error";
  // The damage is a plain function pointer, which lambdas without captures convert to.
  struct Case {
    const char* name;
    void (*damage)(RsaOaep&);
    const char* error;  // null where recovery is allowed
  };
  // The cases go from parts that are empty or zero, through exponents and moduli out of range, to
  // values that look plausible but do not fit together. A part of 128 zero bytes counts as missing
  // just like an empty one. The exponent 01 00 00 00 01 is 2^32 + 1, which needs 33 bits. Clearing
  // the lowest bit makes n or p even, which the product of two odd primes, or such a prime, cannot
  // be.
  const Case cases[] = {
      {"empty n", [](RsaOaep& k) { k.n.clear(); }, kEmpty},
      {"empty e", [](RsaOaep& k) { k.e.clear(); }, kEmpty},
      {"empty d", [](RsaOaep& k) { k.d.clear(); }, kEmpty},
      {"empty p", [](RsaOaep& k) { k.p.clear(); }, kEmpty},
      {"empty q", [](RsaOaep& k) { k.q.clear(); }, kEmpty},
      {"empty dp", [](RsaOaep& k) { k.dp.clear(); }, kEmpty},
      {"empty dq", [](RsaOaep& k) { k.dq.clear(); }, kEmpty},
      {"empty qi", [](RsaOaep& k) { k.qi.clear(); }, kEmpty},
      {"zero p", [](RsaOaep& k) { k.p = Bytes(128, '\0'); }, kEmpty},
      {"exponent 1", [](RsaOaep& k) { k.e = Bytes(1, '\x01'); }, "crypto/rsa: public exponent too small"},
      {"exponent of 33 bits", [](RsaOaep& k) { k.e = Bytes("\x01\x00\x00\x00\x01", 5); },
       "crypto/rsa: public exponent too large"},
      {"n altered", [](RsaOaep& k) { k.n = Flip(k.n); }, kDecryption},
      {"n even", [](RsaOaep& k) { k.n.back() = static_cast<char>(k.n.back() & ~1); }, kDecryption},
      {"n of one byte", [](RsaOaep& k) { k.n = Bytes(1, '\x0f'); }, kDecryption},
      {"n too large", [](RsaOaep& k) { k.n = Bytes(4000, '\xff'); }, "crypto/rsa: key too large"},
      {"p even", [](RsaOaep& k) { k.p.back() = static_cast<char>(k.p.back() & ~1); }, kDecryption},
      {"parts of one byte", [](RsaOaep& k) { k.d = k.p = k.q = k.dp = k.dq = k.qi = Bytes(1, '\x03'); },
       kDecryption},
      {"d altered", [](RsaOaep& k) { k.d = Flip(k.d); }, nullptr},
      {"p altered", [](RsaOaep& k) { k.p = Flip(k.p); }, nullptr},
      {"dp altered", [](RsaOaep& k) { k.dp = Flip(k.dp); }, nullptr},
      {"qi altered", [](RsaOaep& k) { k.qi = Flip(k.qi); }, nullptr},
      {"p and q swapped", [](RsaOaep& k) { std::swap(k.p, k.q); }, nullptr},
  };
  for (const auto& c : cases) {
    RsaOaep damaged = good;
    // A copy shares the key already built for the original. With a new cache the key has to be
    // built from the damaged parts.
    damaged.pkey_cache = RSAPkeyCache();
    c.damage(damaged);
    auto got = damaged.Decrypt(*message);
    // Where no error is named, failing is fine and so is the right plaintext; a successful result
    // with other text is what must not happen.
    if (c.error) {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error().Text(), c.error) << c.name;
    } else if (got.has_value()) {
      EXPECT_EQ(*got, "fragile") << c.name;
    }
  }
}

TEST(RsaOaep, DamagedPublicKeysFailToEncrypt) {
  const RsaOaep good = VectorPair("pair_RSA_OAEP");
  struct Case {
    const char* name;
    Bytes e, n;
    const char* error;
  };
  // Encryption checks the public parts itself. The exponent 80 00 00 00 is 2^31, one more than a
  // signed 32-bit integer holds. The 32-byte modulus is smaller than the 42 bytes that OAEP with
  // SHA-1 needs, so not even an empty message would fit.
  const Case cases[] = {
      {"empty n", good.e, "", "crypto/rsa: invalid key: empty or zero part"},
      {"zero n", good.e, Bytes(256, '\0'), "crypto/rsa: invalid key: empty or zero part"},
      {"empty e", "", good.n, "crypto/rsa: invalid key: empty or zero part"},
      {"exponent 1", "\x01", good.n, "crypto/rsa: public exponent too small"},
      {"exponent 2^31", Bytes("\x80\x00\x00\x00", 4), good.n, "crypto/rsa: public exponent too large"},
      {"modulus too small for OAEP", good.e, good.n.substr(0, 32), "crypto/rsa: message too long for RSA key size"},
  };
  for (const auto& c : cases) {
    // Filled in by hand, so no message decoding stands between the bad parts and Encrypt.
    PubKey key;
    key.alg = RsaOaepAlg::kRsaOaep;
    key.e = c.e;
    key.n = c.n;
    auto got = key.Encrypt("x");
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().Text(), c.error) << c.name;
  }
}

TEST(RsaOaep, CachedKeyFollowsChangedParts) {
  RsaOaep pair = VectorPair("pair_RSA_OAEP");
  auto first = pair.Encrypt("first");
  ASSERT_TRUE(first.has_value());
  // This decryption makes the pair build and keep its key, so there is a cached one to go stale
  // below.
  ASSERT_EQ(*pair.Decrypt(*first), "first");

  auto other = NewRsaOaep(RsaOaepAlg::kRsaOaep);
  ASSERT_TRUE(other.has_value());
  auto second = other->Encrypt("second");
  ASSERT_TRUE(second.has_value());
  // Overwrite the parts but keep the object (and its cache).
  pair.kid = other->kid;
  // The kid goes first with the rest: if it were left, Decrypt would stop at the kid comparison
  // and not reach the cache.
  pair.n = other->n;
  pair.d = other->d;
  pair.p = other->p;
  pair.q = other->q;
  pair.dp = other->dp;
  pair.dq = other->dq;
  pair.qi = other->qi;
  auto got = pair.Decrypt(*second);
  // Success means that the key was built again from the new parts, since the old one cannot open
  // this message.
  ASSERT_TRUE(got.has_value()) << got.error().Text();
  EXPECT_EQ(*got, "second");

  // Copies share the built key and still decrypt.
  RsaOaep copy = pair;
  EXPECT_EQ(*copy.Decrypt(*second), "second");
  EXPECT_EQ(copy, pair);
}

TEST(RsaOaep, NewPairIsWellFormedAndSurvivesItsJSON) {
  auto pair = NewRsaOaep(RsaOaepAlg::kRsaOaep);
  ASSERT_TRUE(pair.has_value()) << pair.error().Text();
  EXPECT_EQ(pair->alg, RsaOaepAlg::kRsaOaep);
  // 256 bytes with a first byte other than zero: the modulus is stored at full length with no
  // leading zero.
  EXPECT_EQ(pair->n.size(), 256u);
  // The exponent is 65537, which is AQAB in base64 as checked below.
  EXPECT_EQ(pair->e, Bytes("\x01\x00\x01", 3));
  EXPECT_EQ(pair->kid.size(), 26u);
  EXPECT_NE(pair->n[0], '\0');

  RsaOaepMessage message = RsaOaepMessageFromKey(*pair);
  EXPECT_EQ(message.e, "AQAB");
  EXPECT_EQ(message.alg, "RSA-OAEP");
  // Goes all the way through text, so the restored pair has nothing but what the JSON carries.
  auto read = json::Decode<RsaOaepMessage>(message.Bytes());
  ASSERT_TRUE(read.has_value());
  auto restored = read->Key();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(*restored, *pair);

  auto sealed = pair->Encrypt("key set key");
  ASSERT_TRUE(sealed.has_value());
  // Sealed by the original pair and opened by the restored one, so the private parts are shown to
  // work and not just to compare equal.
  EXPECT_EQ(*restored->Decrypt(*sealed), "key set key");

  // The enc member is not examined.
  sealed->enc = "A256GCM";
  // The hash is chosen by the key's own algorithm, so a wrong name in the message changes nothing.
  EXPECT_EQ(*restored->Decrypt(*sealed), "key set key");
}

}  // namespace
}  // namespace qz::crypto::jwk
