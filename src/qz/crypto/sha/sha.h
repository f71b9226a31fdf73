// Digests used across the program (OpenSSL underneath).
#pragma once

#include <string>
#include <string_view>

#include <openssl/types.h>

#include "qz/error.h"

namespace qz::crypto::sha {

// SHA-256 of the bytes: 32 bytes.
Bytes Sha256(std::string_view bytes);
// SHA-1 of the bytes: 20 bytes (session-file key hashes, SRP x of PBES2-HS256).
Bytes Sha1(std::string_view bytes);
// HMAC-SHA256 of the message under the key: 32 bytes.
Bytes HmacSha256(std::string_view key, std::string_view message);

// Bytes (a digest, say) as lower-case hex, two digits a byte.
std::string LowerHex(std::string_view bytes);

// SHA-256 of bytes that come in pieces (a document as it moves).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void Update(std::string_view bytes);
  // The digest of everything so far: 32 bytes. Call once.
  Bytes Finish();

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace qz::crypto::sha
