// RSAES-OAEP (RFC 8017) through OpenSSL EVP: the variant's hash for both
// OAEP and MGF1, an empty label.
#pragma once

#include <string_view>

#include <openssl/types.h>

#include "qz/crypto/jwk/rsa_oaep_alg.h"
#include "qz/error.h"

namespace qz::crypto::jwk {

// Fails for kNone and for a plaintext longer than the key size in bytes
// minus twice the hash length minus 2.
Result<Bytes> OaepEncrypt(EVP_PKEY* key, RsaOaepAlg alg, std::string_view plaintext);

// Runs with blinding (OpenSSL's default for private-key operations). Every
// failure gives the one message "crypto/rsa: decryption error", so that
// nothing tells a wrong key from altered data.
Result<Bytes> OaepDecrypt(EVP_PKEY* key, RsaOaepAlg alg, std::string_view ciphertext);

// The message for the variant kNone.
std::unexpected<Error> NoOaepAlgorithm();

}  // namespace qz::crypto::jwk
