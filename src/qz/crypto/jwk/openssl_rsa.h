// OpenSSL RSA keys built from the unsigned big-endian parts of a key value,
// and a small per-object cache so that a key used many times (a key set
// opening many vault keys) is assembled once.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string_view>

#include <openssl/types.h>

#include "qz/error.h"

namespace qz::crypto::jwk {

using RsaPkey = std::shared_ptr<EVP_PKEY>;

// A public key from modulus and exponent. Fails for an empty or zero
// modulus and for exponents below 2 or above 2^31 - 1.
Result<RsaPkey> BuildRsaPublicKey(std::string_view n, std::string_view e);

struct RsaPrivateParts {
  std::string_view n, e, d, p, q, dp, dq, qi;
};
// A private key with CRT values. Every part must be present and non-zero;
// whether the parts belong together is left to the decryption, which then
// fails cleanly.
Result<RsaPkey> BuildRsaPrivateKey(const RsaPrivateParts& parts);

// Holds the key last built for an object, with a digest of the parts it was
// built from: when the object's parts change, the key is built anew. Copies
// share the built key. Not part of a key's value: all caches compare equal.
class RsaPkeyCache {
 public:
  RsaPkeyCache() = default;
  RsaPkeyCache(const RsaPkeyCache& other) : entry_(other.entry_.load()) {}
  RsaPkeyCache& operator=(const RsaPkeyCache& other) {
    entry_.store(other.entry_.load());
    return *this;
  }
  bool operator==(const RsaPkeyCache&) const { return true; }

  // The cached key if `parts` are those it was built from, else `build()`.
  template <class Build>
  Result<RsaPkey> Get(std::initializer_list<std::string_view> parts, Build build) const {
    Bytes digest = Digest(parts);
    if (auto entry = entry_.load(); entry && entry->digest == digest) return entry->pkey;
    QZ_ASSIGN_OR_RETURN(RsaPkey pkey, build());
    entry_.store(std::make_shared<const Entry>(Entry{std::move(digest), pkey}));
    return pkey;
  }

 private:
  struct Entry {
    Bytes digest;
    RsaPkey pkey;
  };
  static Bytes Digest(std::initializer_list<std::string_view> parts);

  mutable std::atomic<std::shared_ptr<const Entry>> entry_;
};

}  // namespace qz::crypto::jwk
