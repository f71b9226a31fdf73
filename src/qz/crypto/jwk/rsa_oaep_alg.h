// The RSA-OAEP variants; one hash serves for OAEP and for its MGF1.
#pragma once

#include <string>
#include <string_view>

#include <openssl/types.h>

namespace qz::crypto::jwk {

enum class RsaOaepAlg {
  kNone = 0,         // no algorithm: every RSA operation fails
  kRsaOaep = 1,      // "RSA-OAEP", SHA-1
  kRsaOaep256 = 2,   // "RSA-OAEP-256", SHA-256
};

// The JSON "alg" / message "enc" name; empty for kNone.
std::string String(RsaOaepAlg alg);
// The hash of the variant, or null for kNone.
const EVP_MD* Hash(RsaOaepAlg alg);
// The variant with that exact name; kNone for any other name.
RsaOaepAlg RsaOaepAlgFromName(std::string_view name);

}  // namespace qz::crypto::jwk
