// RSA-OAEP over OpenSSL: the two variants, the OpenSSL keys built from the
// unsigned big-endian parts of a key value (with a small per-object cache,
// so that a key used many times, a key set opening many vault keys, is
// assembled once), and encryption and decryption with them.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/types.h>

#include "qz/error.h"

namespace qz::crypto::jwk {

// The RSA-OAEP variants; one hash serves for OAEP and for its MGF1.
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

// OpenSSL RSA keys built from the unsigned big-endian parts of a key value,
// and a small per-object cache so that a key used many times (a key set
// opening many vault keys) is assembled once.
using RSAPkey = std::shared_ptr<EVP_PKEY>;

// A public key from modulus and exponent. Fails for an empty or zero
// modulus and for exponents below 2 or above 2^31 - 1.
Result<RSAPkey> BuildRSAPublicKey(std::string_view n, std::string_view e);

struct RSAPrivateParts {
  std::string_view n, e, d, p, q, dp, dq, qi;
};
// A private key with CRT values. Every part must be present and non-zero;
// whether the parts belong together is left to the decryption, which then
// fails cleanly.
Result<RSAPkey> BuildRSAPrivateKey(const RSAPrivateParts& parts);

// Holds the key last built for an object, with a digest of the parts it was
// built from: when the object's parts change, the key is built anew. Copies
// share the built key. Not part of a key's value: all caches compare equal.
class RSAPkeyCache {
 public:
  RSAPkeyCache() = default;
  RSAPkeyCache(const RSAPkeyCache& other) : entry_(other.entry_.load()) {}
  RSAPkeyCache& operator=(const RSAPkeyCache& other) {
    entry_.store(other.entry_.load());
    return *this;
  }
  bool operator==(const RSAPkeyCache&) const { return true; }

  // The cached key if `parts` are those it was built from, else `build()`.
  template <class Build>
  Result<RSAPkey> Get(std::initializer_list<std::string_view> parts, Build build) const {
    Bytes digest = Digest(parts);
    if (auto entry = entry_.load(); entry && entry->digest == digest) return entry->pkey;
    QZ_ASSIGN_OR_RETURN(RSAPkey pkey, build());
    entry_.store(std::make_shared<const Entry>(Entry{std::move(digest), pkey}));
    return pkey;
  }

 private:
  struct Entry {
    Bytes digest;
    RSAPkey pkey;
  };
  static Bytes Digest(std::initializer_list<std::string_view> parts);

  mutable std::atomic<std::shared_ptr<const Entry>> entry_;
};

// RSAES-OAEP (RFC 8017) through OpenSSL EVP: the variant's hash for both
// OAEP and MGF1, an empty label.
// Fails for kNone and for a plaintext longer than the key size in bytes
// minus twice the hash length minus 2.
Result<Bytes> OAEPEncrypt(EVP_PKEY* key, RsaOaepAlg alg, std::string_view plaintext);

// Runs with blinding (OpenSSL's default for private-key operations). Every
// failure gives the one message "crypto/rsa: decryption error", so that
// nothing tells a wrong key from altered data.
Result<Bytes> OAEPDecrypt(EVP_PKEY* key, RsaOaepAlg alg, std::string_view ciphertext);

// The message for the variant kNone.
std::unexpected<Error> NoOAEPAlgorithm();

}  // namespace qz::crypto::jwk
