/*
 * Seals and opens messages with AES-GCM under a key held as JSON Web Key text. The key bytes stay
 * encoded in `k` and are decoded anew for each operation, so no cipher outlives a call. Encrypt
 * draws a nonce and hands over to EncryptWithNonce, which stamps the message with this key's kid
 * and alg; Decrypt compares both stamps before it decodes anything. New keys of every sort are put
 * together in NewSymmetricKey.
 */
#include "qz/crypto/symmetric_key.h"

#include "qz/base64/base64.h"
#include "qz/crypto/aes_gcm.h"
#include "qz/crypto/random.h"
#include "qz/json/reader.h"
#include "qz/uuid/uuid.h"

namespace qz::crypto {
namespace {

constexpr std::string_view kA256GCM = "A256GCM";
// In bytes: 256 bits, the key length of AES-256.
constexpr size_t kKeySize = 32;

// RawKey has no error to return, so a `k` that does not decode reaches AESGCM::New as an empty
// key.
Result<AESGCM> CipherFor(const SymmetricKey& key) {
  const SecretBytes raw = key.RawKey();
  return AESGCM::New(raw);
}

Status CheckIvSize(std::string_view iv) {
  // The size is that of the decoded IV: one of 16 bytes is refused with "Invalid iv in the
  // message: 16".
  if (iv.size() != kGCMNonceSize) return Fail("Invalid iv in the message: " + std::to_string(iv.size()));
  return {};
}

}  // namespace

qz::Bytes SymmetricKey::Bytes() const { return json::Encode(*this); }

void SymmetricKey::WriteJSON(json::Writer& w) const {
  w.BeginObject()
      .Member("alg", alg)
      .Member("kid", kid)
      .Member("k", k)
      .Member("key_ops", key_ops)
      .Member("ext", ext)
      .Member("kty", kty)
      .EndObject();
}

// Stops at the first member that fails to read. `k` is taken as text here and first decoded when
// the key is used.
Result<SymmetricKey> SymmetricKey::FromJSON(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "SymmetricKey"));
  SymmetricKey key;
  QZ_RETURN_IF_ERROR(r.Read("alg", key.alg));
  QZ_RETURN_IF_ERROR(r.Read("kid", key.kid));
  QZ_RETURN_IF_ERROR(r.Read("k", key.k));
  QZ_RETURN_IF_ERROR(r.Read("key_ops", key.key_ops));
  QZ_RETURN_IF_ERROR(r.Read("ext", key.ext));
  QZ_RETURN_IF_ERROR(r.Read("kty", key.kty));
  return key;
}

qz::Bytes SymmetricKey::RawKey() const { return base64::RawURLDecodeStrict(k).value_or(qz::Bytes()); }

Result<jwk::JwkMessage> SymmetricKey::Encrypt(std::string_view plaintext) const {
  // The key is checked before a nonce is drawn, as the cipher comes first.
  QZ_RETURN_IF_ERROR(CipherFor(*this));
  QZ_ASSIGN_OR_RETURN(auto nonce, RandomBytes(kGCMNonceSize));
  // Builds the cipher a second time; the one above served only as a check.
  return EncryptWithNonce(plaintext, nonce);
}

Result<jwk::JwkMessage> SymmetricKey::EncryptWithNonce(std::string_view plaintext,
                                                       std::string_view nonce) const {
  QZ_ASSIGN_OR_RETURN(auto cipher, CipherFor(*this));
  QZ_ASSIGN_OR_RETURN(auto sealed, cipher.Seal(nonce, plaintext));
  // The nonce travels in the message because opening needs the same one; its 12 bytes become 16
  // base64url characters.
  return jwk::JwkMessage{
      .kid = kid,
      .enc = alg,
      .cty = std::string(jwk::kJWKContentType),
      .iv = base64::RawURLEncode(nonce),
      .data = base64::RawURLEncode(sealed),
  };
}

Result<qz::Bytes> SymmetricKey::Decrypt(const jwk::JwkMessage& message) const {
  // Tested first, so that a message for another key is reported as such and not as a failure to
  // open.
  if (message.kid != kid)
    return Fail("Attempting to decrypt message with KID " + message.kid + " using KID " + kid +
                ". Client used wrong Key.");
  // The comparison is with this key's own alg, not with kA256GCM.
  if (message.enc != alg)
    return Fail("Wrong algorithm specified in message. Expected " + alg + ", got " + message.enc);
  QZ_ASSIGN_OR_RETURN(auto data, base64::RawURLDecode(message.data));
  QZ_ASSIGN_OR_RETURN(auto cipher, CipherFor(*this));
  QZ_ASSIGN_OR_RETURN(auto iv, base64::RawURLDecode(message.iv));
  QZ_RETURN_IF_ERROR(CheckIvSize(iv));
  return cipher.Open(iv, data);
}

// Both arguments are raw bytes, not base64url as in a JwkMessage. With no kid to compare, the
// caller has to pick the right key.
Result<qz::Bytes> SymmetricKey::DecryptRaw(std::string_view ciphertext, std::string_view iv) const {
  QZ_ASSIGN_OR_RETURN(auto cipher, CipherFor(*this));
  QZ_RETURN_IF_ERROR(CheckIvSize(iv));
  return cipher.Open(iv, ciphertext);
}

Result<SymmetricKey> NewRandomSymmetricKey() {
  QZ_ASSIGN_OR_RETURN(auto id, uuid::New());
  return NewRandomSymmetricKeyWithKID(id.Short());
}

Result<SymmetricKey> NewRandomSymmetricKeyWithKID(std::string_view kid) {
  QZ_ASSIGN_OR_RETURN(auto raw, RandomBytes(kKeySize));
  return NewSymmetricKey(kid, raw);
}

// Encodes `raw` as given: 32 bytes become 43 characters in `k`.
SymmetricKey NewSymmetricKey(std::string_view kid, std::string_view raw) {
  return SymmetricKey{
      .alg = std::string(kA256GCM),
      .kid = std::string(kid),
      .k = base64::RawURLEncode(raw),
      .key_ops = std::vector<std::string>{"encrypt", "decrypt"},
      .ext = true,
      .kty = "oct",
  };
}

SymmetricKey NewSessionSymmetricKey(std::string_view kid, std::string_view raw) {
  return NewSymmetricKey(kid, raw);
}

}  // namespace qz::crypto
