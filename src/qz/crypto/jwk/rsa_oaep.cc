/*
 * Generates RSA key pairs and uses them for RSA-OAEP encryption and decryption of messages. Keys
 * are held as plain byte strings; the OpenSSL object is obtained from them through pkey_cache when
 * an operation needs it. Encryption with a pair runs through its public part, so both types
 * produce the same envelope. Decryption takes that envelope back, after matching its kid to the
 * key's own.
 */
#include "qz/crypto/jwk/rsa_oaep.h"

#include <memory>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "qz/base64/base64.h"
#include "qz/crypto/jwk/openssl_rsa.h"
#include "qz/crypto/openssl_error.h"
#include "qz/uuid/uuid.h"

namespace qz::crypto::jwk {

Result<JwkMessage> PubKey::Encrypt(std::string_view plaintext) const {
  // Tested before the cache, so a key without an algorithm costs no OpenSSL work.
  if (alg == RsaOaepAlg::kNone) return NoOAEPAlgorithm();
  QZ_ASSIGN_OR_RETURN(auto pkey, pkey_cache.Get({n, e}, [&] { return BuildRSAPublicKey(n, e); }));
  QZ_ASSIGN_OR_RETURN(auto ciphertext, OAEPEncrypt(pkey.get(), alg, plaintext));
  return RsaOaepEnvelope(kid, alg, ciphertext);
}

Status PubKey::Decrypt(const JwkMessage&) const { return Fail("Cannot decrypt with a public key"); }

jwk::Fingerprint PubKey::Fingerprint() const { return NewRSAFingerprint(e, n); }

JwkMessage RsaOaepEnvelope(std::string_view kid, RsaOaepAlg alg, std::string_view ciphertext) {
  return JwkMessage{
      .kid = std::string(kid),
      .enc = String(alg),
      .cty = std::string(kJWKContentType),
      .iv = "",
      .data = base64::URLEncode(ciphertext),
  };
}

namespace {

// Modulus size of new pairs: n comes out as 256 bytes, p and q as 128 bytes each.
constexpr int kKeyBits = 2048;

// A parameter of a generated key as minimal unsigned big-endian bytes.
Result<Bytes> PartOf(const EVP_PKEY* pkey, const char* name) {
  // Must start as null: EVP_PKEY_get_bn_param then allocates the number, and this function has to
  // free it.
  BIGNUM* bn = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, name, &bn) != 1) return Fail(OpenSslErrorText("crypto/rsa"));
  // Bits are rounded up to whole bytes: 65537 has 17 bits, so e takes 3 bytes, 01 00 01.
  Bytes out(static_cast<size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  // The number may be d or a prime, so its memory is wiped before it is freed.
  BN_clear_free(bn);
  return out;
}

}  // namespace

// Leaves pkey_cache behind, since the pair's cache serves the private key, which the public part
// must not carry.
PubKey RsaOaep::PublicKey() const {
  PubKey key;
  key.alg = alg;
  key.kid = kid;
  key.e = e;
  key.n = n;
  return key;
}

Result<JwkMessage> RsaOaep::Encrypt(std::string_view plaintext) const {
  return PublicKey().Encrypt(plaintext);
}

Result<Bytes> RsaOaep::Decrypt(const JwkMessage& message) const {
  if (message.kid != kid)
    return Fail("Attempting to decrypt message with KID " + message.kid + " using KID " + kid +
                ". Client used wrong Key.");
  // Decoding comes before the algorithm test, so malformed data is reported first even when alg is
  // kNone.
  QZ_ASSIGN_OR_RETURN(auto ciphertext, base64::RawURLDecode(message.data));
  if (alg == RsaOaepAlg::kNone) return NoOAEPAlgorithm();
  QZ_ASSIGN_OR_RETURN(auto pkey, pkey_cache.Get({n, e, d, p, q, dp, dq, qi}, [&] {
    return BuildRSAPrivateKey({.n = n, .e = e, .d = d, .p = p, .q = q, .dp = dp, .dq = dq, .qi = qi});
  }));
  return OAEPDecrypt(pkey.get(), alg, ciphertext);
}

jwk::Fingerprint RsaOaep::Fingerprint() const { return NewRSAFingerprint(e, n); }

Result<RsaOaep> NewRsaOaep(RsaOaepAlg alg) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
  EVP_PKEY* generated = nullptr;
  // OpenSSL's default public exponent is 65537.
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), kKeyBits) != 1 ||
      EVP_PKEY_generate(ctx.get(), &generated) != 1)
    return Fail(OpenSslErrorText("crypto/rsa"));
  // Takes ownership at once, so each early return below frees the generated key.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(generated, &EVP_PKEY_free);

  RsaOaep pair;
  pair.alg = alg;
  QZ_ASSIGN_OR_RETURN(pair.e, PartOf(pkey.get(), OSSL_PKEY_PARAM_RSA_E));
  QZ_ASSIGN_OR_RETURN(pair.n, PartOf(pkey.get(), OSSL_PKEY_PARAM_RSA_N));
  QZ_ASSIGN_OR_RETURN(pair.d, PartOf(pkey.get(), OSSL_PKEY_PARAM_RSA_D));
  // The numbered names belong together: EXPONENT1 goes with FACTOR1 (p), EXPONENT2 with FACTOR2
  // (q), and the coefficient inverts q modulo p. Swapping p and q alone would break the private
  // operation.
  QZ_ASSIGN_OR_RETURN(pair.dp, PartOf(pkey.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1));
  QZ_ASSIGN_OR_RETURN(pair.dq, PartOf(pkey.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2));
  QZ_ASSIGN_OR_RETURN(pair.p, PartOf(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR1));
  QZ_ASSIGN_OR_RETURN(pair.q, PartOf(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR2));
  QZ_ASSIGN_OR_RETURN(pair.qi, PartOf(pkey.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1));
  QZ_ASSIGN_OR_RETURN(auto id, uuid::New());
  pair.kid = id.Short();
  return pair;
}

}  // namespace qz::crypto::jwk
