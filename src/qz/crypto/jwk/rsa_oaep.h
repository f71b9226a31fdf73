// An RSA-OAEP key pair and its public part, as JWK values hold them.
#pragma once

#include <string>
#include <string_view>

#include "qz/crypto/jwk/fingerprint.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/jwk/openssl_rsa.h"
#include "qz/error.h"

namespace qz::crypto::jwk {

// An RSA public key in memory: the key that vault keys and key sets are
// encrypted to.
struct PubKey {
  RsaOaepAlg alg = RsaOaepAlg::kNone;
  std::string kid;
  Bytes e;  // public exponent, unsigned big-endian
  Bytes n;  // modulus, unsigned big-endian

  // The OpenSSL key built on first use; not part of the value.
  RSAPkeyCache pkey_cache;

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

// An RSA key pair used with RSA-OAEP: the key pair of every key set.
// All parts are unsigned big-endian bytes.
struct RsaOaep {
  RsaOaepAlg alg = RsaOaepAlg::kNone;
  std::string kid;
  Bytes e;   // public exponent
  Bytes n;   // modulus
  Bytes d;   // private exponent
  Bytes dp;  // d mod (p - 1)
  Bytes dq;  // d mod (q - 1)
  Bytes p;   // first prime
  Bytes q;   // second prime
  Bytes qi;  // q^-1 mod p

  // The OpenSSL private key built on first use; not part of the value.
  RSAPkeyCache pkey_cache;

  // The public part: alg, kid, e and n.
  PubKey PublicKey() const;
  // Encrypts to the public part.
  Result<JwkMessage> Encrypt(std::string_view plaintext) const;
  // Checks the key ID (before any RSA work), decodes "data" (padded or not)
  // and opens it. "enc" and "iv" are not examined.
  Result<Bytes> Decrypt(const JwkMessage& message) const;
  // NewRSAFingerprint of e and n, with the default use.
  jwk::Fingerprint Fingerprint() const;

  bool operator==(const RsaOaep&) const = default;
};

// A new 2048-bit pair with exponent 65537 under a new random Short UUID.
Result<RsaOaep> NewRsaOaep(RsaOaepAlg alg);

}  // namespace qz::crypto::jwk
