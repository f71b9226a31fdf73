// The key that seals the store's live secrets: the SRP keys of sessions,
// one-time-password seeds, the keys that sign file references and the
// server secret. It lives in a file of its own, outside the database, so
// that a copy of the database (a backup, a stolen disk image) opens no live
// session and computes no one-time password. A backup must hold both; the
// database without its key file is useless to qzd too.
//
// The key file holds the 32-byte AES-256 key as one line of base64url and
// is private to its owner (mode 0600). A sealed value is "qzs1", a random
// 12-byte nonce, and the AES-256-GCM ciphertext with its tag.
#pragma once

#include <string>
#include <string_view>

#include "qz/crypto/aes_gcm.h"
#include "qz/error.h"

namespace qz::qzd::store {

class SecretsKey {
 public:
  // Reads the key file. A missing file, one that others may open or one
  // that holds no key is an error that names the file and what to do.
  static Result<SecretsKey> Read(const std::string& path);
  // Makes a new key in a new file with mode 0600. Never replaces a file:
  // when another process made one first, that file's key is returned.
  static Result<SecretsKey> Create(const std::string& path);
  // A key from its 32 bytes (for tests).
  static Result<SecretsKey> FromBytes(std::string_view key);

  Result<Bytes> Seal(std::string_view plaintext) const;
  // Fails when the value was sealed with another key, or is no sealed
  // value at all.
  Result<Bytes> Open(std::string_view sealed) const;

 private:
  explicit SecretsKey(crypto::AESGCM cipher) : cipher_(std::move(cipher)) {}

  crypto::AESGCM cipher_;
};

}  // namespace qz::qzd::store
