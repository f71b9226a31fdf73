// An RSA public key in memory: the key that vault keys and key sets are
// encrypted to.
#pragma once

#include <string>
#include <string_view>

#include "qz/crypto/jwk/fingerprint.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/jwk/rsa_oaep_alg.h"
#include "qz/crypto/jwk/rsa_pkey.h"
#include "qz/error.h"

namespace qz::crypto::jwk {

struct PubKey {
  RsaOaepAlg alg = RsaOaepAlg::kNone;
  std::string kid;
  Bytes e;  // public exponent, unsigned big-endian
  Bytes n;  // modulus, unsigned big-endian

  // The OpenSSL key built on first use; not part of the value.
  RsaPkeyCache pkey_cache;

  // RSA-OAEP encryption into a message with kid, enc = the alg's name, no
  // iv, and data in base64url WITH padding.
  Result<JwkMessage> Encrypt(std::string_view plaintext) const;
  // Always fails: a public key cannot decrypt.
  Status Decrypt(const JwkMessage& message) const;
  // NewRSAFingerprint of e and n, with the default use.
  jwk::Fingerprint Fingerprint() const;

  bool operator==(const PubKey&) const = default;
};

// The envelope of an RSA-OAEP ciphertext (shared by PubKey and RsaOaep).
JwkMessage RsaOaepEnvelope(std::string_view kid, RsaOaepAlg alg, std::string_view ciphertext);

}  // namespace qz::crypto::jwk
