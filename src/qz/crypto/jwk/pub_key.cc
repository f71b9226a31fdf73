/*
 * Encrypts plaintext to an RSA public key and wraps the ciphertext in a message that names the key
 * and the algorithm. Encrypt gets its OpenSSL key through pkey_cache, and RsaOaepEnvelope shapes
 * the result.
 */
#include "qz/crypto/jwk/pub_key.h"

#include "qz/base64/base64.h"
#include "qz/crypto/jwk/oaep.h"

namespace qz::crypto::jwk {

Result<JwkMessage> PubKey::Encrypt(std::string_view plaintext) const {
  if (alg == RsaOaepAlg::kNone) return NoOaepAlgorithm();
  // The cache is asked with the same n and e that the builder reads, so the two lists must stay in
  // step.
  QZ_ASSIGN_OR_RETURN(auto pkey, pkey_cache.Get({n, e}, [&] { return BuildRsaPublicKey(n, e); }));
  QZ_ASSIGN_OR_RETURN(auto ciphertext, OaepEncrypt(pkey.get(), alg, plaintext));
  return RsaOaepEnvelope(kid, alg, ciphertext);
}

Status PubKey::Decrypt(const JwkMessage&) const { return Fail("Cannot decrypt with a public key"); }

jwk::Fingerprint PubKey::Fingerprint() const { return NewRSAFingerprint(e, n); }

JwkMessage RsaOaepEnvelope(std::string_view kid, RsaOaepAlg alg, std::string_view ciphertext) {
  return JwkMessage{
      .kid = std::string(kid),
      .enc = String(alg),
      .cty = std::string(kJwkContentType),
      .iv = "",
      .data = base64::URLEncode(ciphertext),
  };
}

}  // namespace qz::crypto::jwk
