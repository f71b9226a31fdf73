// An AES-GCM key in JSON Web Key form (key type "oct"): the key of session
// files, request bodies, vaults, items and key sets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::crypto {

struct SymmetricKey {
  std::string alg;                                    // "A256GCM" for keys made here
  std::string kid;                                    // copied into every message
  std::string k;                                      // raw key, base64url without padding
  std::optional<std::vector<std::string>> key_ops;    // "encrypt", "decrypt"
  bool ext = false;                                   // extractable
  std::string kty;                                    // "oct"

  // Compact JSON, members in the order alg, kid, k, key_ops, ext, kty.
  qz::Bytes Bytes() const;
  void WriteJSON(json::Writer& w) const;
  static Result<SymmetricKey> FromJSON(const nlohmann::json& j);

  // "k" decoded as strict unpadded base64url; empty when it does not decode.
  qz::Bytes RawKey() const;

  // Seals the plaintext under a fresh random nonce.
  Result<jwk::JwkMessage> Encrypt(std::string_view plaintext) const;
  // Encrypt with a given 12-byte nonce; for known-answer tests only, since a
  // nonce must never be used twice with one key.
  Result<jwk::JwkMessage> EncryptWithNonce(std::string_view plaintext, std::string_view nonce) const;
  // Checks key ID, algorithm and IV, then opens the message.
  Result<qz::Bytes> Decrypt(const jwk::JwkMessage& message) const;
  // Opens ciphertext-and-tag with the IV, with no envelope checks.
  Result<qz::Bytes> DecryptRaw(std::string_view ciphertext, std::string_view iv) const;

  bool operator==(const SymmetricKey&) const = default;
};

// A key of 32 random bytes under a new random Short UUID.
Result<SymmetricKey> NewRandomSymmetricKey();
// A key of 32 random bytes under the given key ID.
Result<SymmetricKey> NewRandomSymmetricKeyWithKID(std::string_view kid);
// An "A256GCM" key from raw bytes (their length is not checked here).
SymmetricKey NewSymmetricKey(std::string_view kid, std::string_view raw);
// The same as NewSymmetricKey; names the keys of sessions and session files.
SymmetricKey NewSessionSymmetricKey(std::string_view kid, std::string_view raw);

}  // namespace qz::crypto
