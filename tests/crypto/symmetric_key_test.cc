/*
 * Pins how a symmetric key is written as JSON, how strictly its key text is decoded, and how it
 * seals and opens messages with AES-GCM. Fixed results come from symmetric_keys.json, whose key
 * VectorKey builds; tests with fresh nonces can only check a round trip, a size or a failure.
 * Encrypt and EncryptWithNonce give a message whose iv and data are base64url text, Decrypt takes
 * that message back, and DecryptRaw takes the decoded bytes. Error texts are compared because they
 * tell which check refused the input.
 */
#include "qz/crypto/symmetric_key.h"

#include <gtest/gtest.h>

#include "qz/base64/base64.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::crypto {
namespace {

using jwk::InitJwkMessage;
using jwk::JwkMessage;
using testing::FromHex;

// Loads the vectors on the first call and keeps them until the program ends, so references into
// them, such as v in the tests, stay valid.
const nlohmann::json& Vectors() {
  static const nlohmann::json vectors = testing::LoadVectors("symmetric_keys.json");
  return vectors;
}

// Returns a new key by value, so a test may alter its fields without touching the next test's key.
SymmetricKey VectorKey() {
  const auto& v = Vectors()["key"];
  return NewSymmetricKey(v["kid"].get<std::string>(), FromHex(v["raw_key_hex"].get<std::string>()));
}

TEST(SymmetricKey, BytesMatchVector) {
  const auto& v = Vectors()["key"];
  SymmetricKey key = VectorKey();
  EXPECT_EQ(key.Bytes(), v["expected_key_json"].get<std::string>());
  EXPECT_EQ(key.RawKey(), FromHex(v["raw_key_hex"].get<std::string>()));
  EXPECT_EQ(NewSessionSymmetricKey(key.kid, key.RawKey()), key);
}

TEST(SymmetricKey, JSONRoundTrip) {
  SymmetricKey key = VectorKey();
  auto read = json::Decode<SymmetricKey>(key.Bytes());
  ASSERT_TRUE(read.has_value()) << read.error().Text();
  EXPECT_EQ(*read, key);
}

TEST(SymmetricKey, ReadTakesWhatTheObjectHolds) {
  auto key = json::Decode<SymmetricKey>(R"({"kid":"x","k":"AAAA","extra":1})");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->kid, "x");
  EXPECT_EQ(key->alg, "");
  EXPECT_FALSE(key->key_ops.has_value());
  EXPECT_FALSE(key->ext);
  // Fields the input lacked are still written, as "", null or false, while the unknown "extra" is
  // dropped. Reading and writing back is therefore no copy of the input text.
  EXPECT_EQ(key->Bytes(), R"({"alg":"","kid":"x","k":"AAAA","key_ops":null,"ext":false,"kty":""})");

  EXPECT_FALSE(json::Decode<SymmetricKey>(R"({"k":5})").has_value());
  EXPECT_FALSE(json::Decode<SymmetricKey>(R"({"ext":"yes"})").has_value());
}

// k holds base64url without padding, so a single added "=" spoils the whole decoding. RawKey has
// no error result: it reports bad text as an empty string, which a caller has to tell from a key.
TEST(SymmetricKey, RawKeyIsStrict) {
  SymmetricKey key = VectorKey();
  key.k += "=";
  EXPECT_EQ(key.RawKey(), "");
  key.k = "!!";
  EXPECT_EQ(key.RawKey(), "");
}

TEST(SymmetricKey, EncryptWithFixedNonceMatchesVectors) {
  SymmetricKey key = VectorKey();
  for (const auto& v : testing::VectorList("symmetric_keys.json", "encrypt_with_fixed_iv")) {
    Bytes plaintext = FromHex(v["plaintext_hex"].get<std::string>());
    auto message = key.EncryptWithNonce(plaintext, FromHex(v["iv_hex"].get<std::string>()));
    ASSERT_TRUE(message.has_value()) << v["name"] << ": " << message.error().Text();
    EXPECT_EQ(json::Encode(*message), v["expected_message_json"].get<std::string>()) << v["name"];
    // The tag follows the ciphertext inside data, so both are compared as one string.
    EXPECT_EQ(*base64::RawURLDecode(message->data),
              FromHex(v["expected_ciphertext_and_tag_hex"].get<std::string>()))
        << v["name"];
    auto opened = key.Decrypt(*message);
    ASSERT_TRUE(opened.has_value()) << v["name"];
    EXPECT_EQ(*opened, plaintext) << v["name"];
  }
}

// Each case fails at its own step; the checks run in a fixed order, so a
// case that would fail several checks reports the first.
TEST(SymmetricKey, DecryptVectorsInCheckOrder) {
  for (const auto& v : testing::VectorList("symmetric_keys.json", "decrypt")) {
    SymmetricKey key = VectorKey();
    // A vector may bring its own key, for cases where the key itself is at fault; the others use
    // the shared one. Key and message must both parse, so that a refusal can only come from
    // Decrypt.
    if (v.contains("key_json")) {
      auto read = json::Decode<SymmetricKey>(v["key_json"].get<std::string>());
      ASSERT_TRUE(read.has_value()) << v["name"];
      key = *read;
    }
    auto message = InitJwkMessage(v["message_json"].get<std::string>());
    ASSERT_TRUE(message.has_value()) << v["name"];
    auto got = key.Decrypt(*message);
    if (v.contains("expected_plaintext_hex")) {
      ASSERT_TRUE(got.has_value()) << v["name"] << ": " << got.error().Text();
      EXPECT_EQ(*got, FromHex(v["expected_plaintext_hex"].get<std::string>())) << v["name"];
      continue;
    }
    ASSERT_FALSE(got.has_value()) << v["name"];
    // An exact text in the vector takes precedence; error_kind is read only when there is none. A
    // kind not listed below fails the test, so a new one can't pass unchecked.
    if (v.contains("error")) {
      EXPECT_EQ(got.error().Text(), v["error"].get<std::string>()) << v["name"];
      continue;
    }
    // Library wording is not fixed by the vectors; pin ours by kind.
    std::string kind = v["error_kind"];
    std::string text = got.error().Text();
    if (kind == "authentication error") EXPECT_EQ(text, "cipher: message authentication failed");
    else if (kind == "key size error") EXPECT_EQ(text, "crypto/aes: invalid key size 0");
    else if (kind == "decode error") EXPECT_TRUE(text.starts_with("illegal base64 data")) << text;
    else ADD_FAILURE() << "unknown error kind " << kind;
  }
}

TEST(SymmetricKey, NewRandomKeyIsWellFormed) {
  auto key = NewRandomSymmetricKey();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->alg, "A256GCM");
  EXPECT_EQ(key->kid.size(), 26u);
  // 32 bytes are 256 bits; at 6 bits a character that is 42.7, so 43 characters without padding.
  EXPECT_EQ(key->k.size(), 43u);
  EXPECT_EQ(key->RawKey().size(), 32u);
  EXPECT_EQ(key->key_ops, (std::vector<std::string>{"encrypt", "decrypt"}));
  EXPECT_TRUE(key->ext);
  EXPECT_EQ(key->kty, "oct");

  auto other = NewRandomSymmetricKey();
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->kid, key->kid);
  EXPECT_NE(other->k, key->k);

  auto with_kid = NewRandomSymmetricKeyWithKID("mine");
  ASSERT_TRUE(with_kid.has_value());
  EXPECT_EQ(with_kid->kid, "mine");
  EXPECT_EQ(with_kid->RawKey().size(), 32u);
}

TEST(SymmetricKey, EncryptUsesAFreshNonceEachTime) {
  SymmetricKey key = VectorKey();
  auto a = key.Encrypt("same plaintext");
  auto b = key.Encrypt("same plaintext");
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(a->kid, key.kid);
  EXPECT_EQ(a->enc, "A256GCM");
  EXPECT_EQ(a->cty, "zv+jwk+json");
  // 16 characters of 6 bits are 96 bits, the 12 bytes of the nonce, with no padding needed.
  EXPECT_EQ(a->iv.size(), 16u);
  EXPECT_NE(a->iv, b->iv);
  EXPECT_NE(a->data, b->data);
  EXPECT_EQ(*key.Decrypt(*a), "same plaintext");
  EXPECT_EQ(*key.Decrypt(*b), "same plaintext");
}

TEST(SymmetricKey, EmptyPlaintextIsTheTagAlone) {
  SymmetricKey key = VectorKey();
  auto message = key.Encrypt("");
  ASSERT_TRUE(message.has_value());
  // GCM adds no padding to the plaintext, so only the 16-byte tag is left: 128 bits at 6 a
  // character round up to 22.
  EXPECT_EQ(message->data.size(), 22u);
  auto opened = key.Decrypt(*message);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, "");
}

TEST(SymmetricKey, EveryFlippedBitFailsAuthentication) {
  SymmetricKey key = VectorKey();
  auto message = key.Encrypt("attack at dawn");
  ASSERT_TRUE(message.has_value());
  Bytes sealed = *base64::RawURLDecode(message->data);
  Bytes iv = *base64::RawURLDecode(message->iv);
  // The 14 bytes of plaintext and 16 of tag make 240 bits, each flipped alone in a new copy. For
  // bit 13, 13 / 8 picks byte 1 and 13 % 8 its bit 5. Flips in the ciphertext and in the tag must
  // fail with the same text.
  for (size_t bit = 0; bit < sealed.size() * 8; ++bit) {
    Bytes altered = sealed;
    altered[bit / 8] = static_cast<char>(altered[bit / 8] ^ (1 << (bit % 8)));
    JwkMessage tampered = *message;
    tampered.data = base64::RawURLEncode(altered);
    auto got = key.Decrypt(tampered);
    ASSERT_FALSE(got.has_value()) << "bit " << bit;
    EXPECT_EQ(got.error().Text(), "cipher: message authentication failed");
  }
  // The nonce is not part of data, but the tag is computed with it, so a changed nonce must fail
  // as well.
  Bytes altered_iv = iv;
  altered_iv[0] ^= 1;
  JwkMessage tampered = *message;
  tampered.iv = base64::RawURLEncode(altered_iv);
  EXPECT_FALSE(key.Decrypt(tampered).has_value());
}

TEST(SymmetricKey, OtherKeyBytesFailAuthentication) {
  SymmetricKey key = VectorKey();
  auto message = key.Encrypt("secret");
  ASSERT_TRUE(message.has_value());
  // The impostor keeps the same kid; with another one, Decrypt would refuse the message before the
  // key bytes mattered.
  SymmetricKey impostor = NewSymmetricKey(key.kid, Bytes(32, 'x'));
  auto got = impostor.Decrypt(*message);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Text(), "cipher: message authentication failed");
}

TEST(SymmetricKey, DataTooShortForATagFailsAuthentication) {
  SymmetricKey key = VectorKey();
  auto message = key.EncryptWithNonce("", Bytes(12, '\0'));
  ASSERT_TRUE(message.has_value());
  // Five bytes can't hold a 16-byte tag. That is reported just like a wrong tag, not as an error
  // of its own.
  message->data = base64::RawURLEncode("short");
  auto got = key.Decrypt(*message);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Text(), "cipher: message authentication failed");
}

TEST(SymmetricKey, KeySizeSelectsTheCipher) {
  struct Case {
    size_t size;
    bool ok;
  };
  // AES takes keys of 16, 24 or 32 bytes. The refused sizes include 0, neighbours of valid ones,
  // and 64, which must not be cut down to 32. NewSymmetricKey accepts them all; the size is first
  // refused on encrypting.
  for (Case c : {Case{16, true}, Case{24, true}, Case{32, true}, Case{0, false}, Case{15, false},
                 Case{31, false}, Case{33, false}, Case{64, false}}) {
    SymmetricKey key = NewSymmetricKey("kid", Bytes(c.size, 'k'));
    auto message = key.Encrypt("hello");
    ASSERT_EQ(message.has_value(), c.ok) << c.size;
    if (c.ok) {
      EXPECT_EQ(*key.Decrypt(*message), "hello") << c.size;
      // DecryptRaw gets no message and so no kid to compare; the caller has to decode both fields
      // first.
      EXPECT_EQ(*key.DecryptRaw(*base64::RawURLDecode(message->data),
                                *base64::RawURLDecode(message->iv)),
                "hello");
    } else {
      EXPECT_EQ(message.error().Text(), "crypto/aes: invalid key size " + std::to_string(c.size));
    }
  }
}

TEST(SymmetricKey, DecryptRawChecksKeyThenIvThenTag) {
  SymmetricKey key = VectorKey();
  const nlohmann::json v = testing::VectorList("symmetric_keys.json", "encrypt_with_fixed_iv").at(0);
  Bytes sealed = FromHex(v["expected_ciphertext_and_tag_hex"].get<std::string>());
  Bytes iv = FromHex(v["iv_hex"].get<std::string>());

  auto opened = key.DecryptRaw(sealed, iv);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, FromHex(v["plaintext_hex"].get<std::string>()));

  // The vector's 12 bytes plus one make the 13 in the text. The ciphertext is intact here, so the
  // length alone causes the refusal.
  EXPECT_EQ(key.DecryptRaw(sealed, iv + "x").error().Text(), "Invalid iv in the message: 13");
  Bytes altered = sealed;
  altered.back() ^= 1;
  EXPECT_EQ(key.DecryptRaw(altered, iv).error().Text(), "cipher: message authentication failed");

  // Key and iv are both empty, and the error names the key: this shows that the key is checked
  // before the iv.
  SymmetricKey bad = key;
  bad.k = "";
  EXPECT_EQ(bad.DecryptRaw(sealed, "").error().Text(), "crypto/aes: invalid key size 0");
}

TEST(SymmetricKey, PaddedSixteenByteIvIsAnIvError) {
  SymmetricKey key = VectorKey();
  auto message = key.Encrypt("padded");
  ASSERT_TRUE(message.has_value());
  // Padding is accepted by the decoder, so the length check reports it.
  JwkMessage sixteen = *message;
  // 16 bytes become 22 characters and two of padding. The iv may carry padding where k may not, as
  // RawKeyIsStrict shows.
  sixteen.iv = base64::URLEncode(Bytes(16, 'i'));
  EXPECT_EQ(key.Decrypt(sixteen).error().Text(), "Invalid iv in the message: 16");
}

TEST(SymmetricKey, EncryptWithNonceNeedsTwelveBytes) {
  SymmetricKey key = VectorKey();
  // The lengths lie on either side of the 12 bytes needed; a longer nonce is refused, not
  // shortened.
  EXPECT_FALSE(key.EncryptWithNonce("x", Bytes(11, 'n')).has_value());
  EXPECT_FALSE(key.EncryptWithNonce("x", Bytes(16, 'n')).has_value());
}

TEST(SymmetricKey, BadIvTextIsADecodingError) {
  SymmetricKey key = VectorKey();
  auto message = key.Encrypt("x");
  ASSERT_TRUE(message.has_value());
  // "+" belongs to the standard base64 alphabet but not to the URL-safe one, so decoding fails
  // before there is a length to check.
  message->iv = "+++";
  auto got = key.Decrypt(*message);
  ASSERT_FALSE(got.has_value());
  EXPECT_TRUE(got.error().Text().starts_with("illegal base64 data")) << got.error().Text();
}

TEST(SymmetricKey, KeyReadBackFromBytesWorksLikeTheKey) {
  auto key = NewRandomSymmetricKey();
  ASSERT_TRUE(key.has_value());
  auto copy = json::Decode<SymmetricKey>(key->Bytes());
  ASSERT_TRUE(copy.has_value());
  auto message = copy->Encrypt("round trip");
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*key->Decrypt(*message), "round trip");
  auto back = key->Encrypt("and back");
  // Messages go both ways, from copy to key and back, so a field lost in the JSON would show on
  // either side.
  EXPECT_EQ(*copy->Decrypt(*back), "and back");
}

TEST(SymmetricKey, ErrorsNeverContainTheKey) {
  SymmetricKey key = VectorKey();
  auto message = key.Encrypt("x");
  ASSERT_TRUE(message.has_value());
  JwkMessage wrong_kid = *message;
  wrong_kid.kid = "other";
  JwkMessage tampered = *message;
  // Swaps the first character for a different one that is still valid base64url, so the text
  // decodes and the failure comes from the tag. Without the condition, data that already began
  // with "A" would stay unchanged and decrypt.
  tampered.data[0] = tampered.data[0] == 'A' ? 'B' : 'A';
  for (const auto& m : {wrong_kid, tampered}) {
    auto got = key.Decrypt(m);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Text().find(key.k), std::string::npos);
  }
}

TEST(SymmetricKey, LargePlaintextRoundTrips) {
  SymmetricKey key = VectorKey();
  Bytes big(1 << 20, '\0');
  // The cast keeps the low byte: i = 37 gives 259, stored as 3. As 7 is odd, all 256 values occur
  // before the pattern repeats, so neighbouring 16-byte blocks differ and a swap of two would
  // show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  auto message = key.Encrypt(big);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*key.Decrypt(*message), big);
}

}  // namespace
}  // namespace qz::crypto
