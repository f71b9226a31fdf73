// Digests used across the program (OpenSSL underneath).
#pragma once

#include <string_view>

#include "qz/error.h"

namespace qz::crypto::sha {

// SHA-256 of the bytes: 32 bytes.
Bytes Sha256(std::string_view bytes);
// SHA-1 of the bytes: 20 bytes (session-file key hashes, SRP x of PBES2-HS256).
Bytes Sha1(std::string_view bytes);
// HMAC-SHA256 of the message under the key: 32 bytes.
Bytes HmacSha256(std::string_view key, std::string_view message);

}  // namespace qz::crypto::sha
