// AES-GCM with the standard 12-byte nonce and 16-byte tag (OpenSSL EVP).
#pragma once

#include <cstddef>
#include <string_view>

#include <openssl/types.h>

#include "qz/error.h"
#include "qz/secret_bytes.h"

namespace qz::crypto {

inline constexpr size_t kGCMNonceSize = 12;
inline constexpr size_t kGCMTagSize = 16;

class AESGCM {
 public:
  // AES-128, -192 or -256 by the key's length; any other length fails with
  // "crypto/aes: invalid key size N".
  static Result<AESGCM> New(std::string_view key);

  // Ciphertext followed by the tag; no additional authenticated data.
  Result<Bytes> Seal(std::string_view nonce, std::string_view plaintext) const;
  // Opens ciphertext-and-tag; a tag mismatch fails with
  // "cipher: message authentication failed".
  Result<Bytes> Open(std::string_view nonce, std::string_view sealed) const;

 private:
  AESGCM(const EVP_CIPHER* cipher, std::string_view key) : cipher_(cipher), key_(key) {}

  const EVP_CIPHER* cipher_;
  SecretBytes key_;
};

}  // namespace qz::crypto
