/*
 * Maps RSA-OAEP variants to their names and OpenSSL hashes, and names back to variants. String and
 * RsaOaepAlgFromName must spell the names alike, or a key written out would read back as kNone.
 */
#include "qz/crypto/jwk/rsa_oaep_alg.h"

#include <openssl/evp.h>

namespace qz::crypto::jwk {

std::string String(RsaOaepAlg alg) {
  switch (alg) {
    case RsaOaepAlg::kRsaOaep: return "RSA-OAEP";
    case RsaOaepAlg::kRsaOaep256: return "RSA-OAEP-256";
    case RsaOaepAlg::kNone: break;
  }
  return "";
}

const EVP_MD* Hash(RsaOaepAlg alg) {
  switch (alg) {
    case RsaOaepAlg::kRsaOaep: return EVP_sha1();
    case RsaOaepAlg::kRsaOaep256: return EVP_sha256();
    case RsaOaepAlg::kNone: break;
  }
  return nullptr;
}

RsaOaepAlg RsaOaepAlgFromName(std::string_view name) {
  if (name == "RSA-OAEP") return RsaOaepAlg::kRsaOaep;
  if (name == "RSA-OAEP-256") return RsaOaepAlg::kRsaOaep256;
  // Matching is case-sensitive, so "rsa-oaep" ends here too.
  return RsaOaepAlg::kNone;
}

}  // namespace qz::crypto::jwk
