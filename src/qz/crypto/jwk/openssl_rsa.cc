/*
 * Turns algorithm names and raw key parts into what OpenSSL needs for RSA-OAEP, then runs the
 * encryption and decryption. Both key builders go through FromData, which checks each part before
 * OpenSSL assembles the key. RSAPkeyCache::Digest identifies the parts, so that the cache can tell
 * whether its key still fits. The OAEP functions only borrow the EVP_PKEY, so the caller must keep
 * its RSAPkey alive during the call.
 */
#include "qz/crypto/jwk/openssl_rsa.h"

#include <memory>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/rsa.h>

#include "qz/crypto/openssl_error.h"
#include "qz/crypto/sha/sha.h"

namespace qz::crypto::jwk {

std::string String(RsaOaepAlg alg) {
  // With no default case, a compiler can warn when a new variant is not handled here; the same
  // holds for Hash.
  switch (alg) {
    case RsaOaepAlg::kRsaOaep: return "RSA-OAEP";
    case RsaOaepAlg::kRsaOaep256: return "RSA-OAEP-256";
    case RsaOaepAlg::kNone: break;
  }
  return "";
}

// The digests returned are OpenSSL's own constant objects, which callers must not free.
const EVP_MD* Hash(RsaOaepAlg alg) {
  switch (alg) {
    case RsaOaepAlg::kRsaOaep: return EVP_sha1();
    case RsaOaepAlg::kRsaOaep256: return EVP_sha256();
    case RsaOaepAlg::kNone: break;
  }
  return nullptr;
}

// The match is case-sensitive. An unknown name is not an error here; it shows up later, when
// OAEPEncrypt or OAEPDecrypt refuses kNone.
RsaOaepAlg RsaOaepAlgFromName(std::string_view name) {
  if (name == "RSA-OAEP") return RsaOaepAlg::kRsaOaep;
  if (name == "RSA-OAEP-256") return RsaOaepAlg::kRsaOaep256;
  return RsaOaepAlg::kNone;
}

namespace {

// Clears the number before freeing it, since private key parts pass through here too.
struct BnFree {
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Leading zero bytes do not change the value, and empty input gives zero, which FromData rejects.
Bn ToBn(std::string_view bytes) {
  return Bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()), nullptr));
}

// Parts larger than this cannot belong to any key OpenSSL will use.
constexpr size_t kMaxPartBytes = 16384 / 8 + 1;

Status CheckExponent(const BIGNUM* e) {
  if (BN_is_zero(e) || BN_is_one(e)) return Fail("crypto/rsa: public exponent too small");
  // 31 bits allow values up to 2^31 - 1; the common exponent 65537 needs 17.
  if (BN_num_bits(e) > 31) return Fail("crypto/rsa: public exponent too large");
  return {};
}

struct Param {
  const char* name;
  std::string_view bytes;
};

// Builds the key from named BIGNUM parameters (EVP_PKEY_fromdata).
Result<RSAPkey> FromData(std::initializer_list<Param> params, int selection) {
  // The builder keeps pointers to these numbers, not copies, so they must live until
  // OSSL_PARAM_BLD_to_param has run.
  std::vector<Bn> bns;
  for (const auto& p : params) {
    // Checked before ToBn, which narrows the size to int.
    if (p.bytes.size() > kMaxPartBytes) return Fail("crypto/rsa: key too large");
    Bn bn = ToBn(p.bytes);
    if (!bn) return Fail(OpenSslErrorText("crypto/rsa"));
    if (BN_is_zero(bn.get())) return Fail("crypto/rsa: invalid key: empty or zero part");
    // Compared as string_view because comparing the char pointers would test addresses, not names.
    if (std::string_view(p.name) == OSSL_PKEY_PARAM_RSA_E) QZ_RETURN_IF_ERROR(CheckExponent(bn.get()));
    bns.push_back(std::move(bn));
  }

  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(),
                                                                      &OSSL_PARAM_BLD_free);
  if (!bld) return Fail(OpenSslErrorText("crypto/rsa"));
  // Counts in step with params: bns holds one number for each, in the same order.
  size_t i = 0;
  for (const auto& p : params)
    if (OSSL_PARAM_BLD_push_BN(bld.get(), p.name, bns[i++].get()) != 1)
      return Fail(OpenSslErrorText("crypto/rsa"));
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> ossl_params(
      OSSL_PARAM_BLD_to_param(bld.get()), &OSSL_PARAM_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
  EVP_PKEY* pkey = nullptr;
  if (!ossl_params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pkey, selection, ossl_params.get()) != 1)
    return Fail(OpenSslErrorText("crypto/rsa"));
  // The shared pointer takes over the key, which is freed when its last copy goes, including any
  // held by a cache.
  return RSAPkey(pkey, &EVP_PKEY_free);
}

}  // namespace

Result<RSAPkey> BuildRSAPublicKey(std::string_view n, std::string_view e) {
  // Only n and e are given, so the key can encrypt but not decrypt.
  return FromData({{OSSL_PKEY_PARAM_RSA_N, n}, {OSSL_PKEY_PARAM_RSA_E, e}}, EVP_PKEY_PUBLIC_KEY);
}

Result<RSAPkey> BuildRSAPrivateKey(const RSAPrivateParts& parts) {
  return FromData(
      {
          {OSSL_PKEY_PARAM_RSA_N, parts.n},
          {OSSL_PKEY_PARAM_RSA_E, parts.e},
          {OSSL_PKEY_PARAM_RSA_D, parts.d},
          {OSSL_PKEY_PARAM_RSA_FACTOR1, parts.p},
          {OSSL_PKEY_PARAM_RSA_FACTOR2, parts.q},
          {OSSL_PKEY_PARAM_RSA_EXPONENT1, parts.dp},
          {OSSL_PKEY_PARAM_RSA_EXPONENT2, parts.dq},
          {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, parts.qi},
      },
      EVP_PKEY_KEYPAIR);
}

// The parts "ab" and "c" become "2:ab1:c", while "a" and "bc" become "1:a2:bc". The order of the
// parts counts as well, so a cache must be asked with the same order each time to find its key
// again.
Bytes RSAPkeyCache::Digest(std::initializer_list<std::string_view> parts) {
  // Length-prefixed, so that moving bytes between parts changes the digest.
  Bytes input;
  for (auto part : parts) {
    input += std::to_string(part.size());
    input += ':';
    input += part;
  }
  Bytes digest = sha::Sha256(input);
  OPENSSL_cleanse(input.data(), input.size());
  return digest;
}

namespace {

using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// The controls return zero or a negative number on failure, hence the test for more than 0. They
// work only after the encrypt or decrypt init call, an order that both callers keep through the
// short-circuit of ||.
bool SetOAEP(EVP_PKEY_CTX* ctx, const EVP_MD* md) {
  return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
         EVP_PKEY_CTX_set_rsa_oaep_md(ctx, md) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, md) > 0;
}

const unsigned char* Uchars(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::unexpected<Error> NoOAEPAlgorithm() {
  return Fail("crypto/rsa: the key names no RSA-OAEP algorithm");
}

Result<Bytes> OAEPEncrypt(EVP_PKEY* key, RsaOaepAlg alg, std::string_view plaintext) {
  const EVP_MD* md = Hash(alg);
  if (!md) return NoOAEPAlgorithm();
  size_t k = static_cast<size_t>(EVP_PKEY_get_size(key));
  size_t h = static_cast<size_t>(EVP_MD_get_size(md));
  // Tested for k first, as the unsigned subtraction would wrap: with SHA-256, any key under 66
  // bytes stops here. A 3072-bit key (k = 384) takes up to 318 bytes.
  if (k < 2 * h + 2 || plaintext.size() > k - 2 * h - 2)
    return Fail("crypto/rsa: message too long for RSA key size");

  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
  Bytes out(k, '\0');
  size_t out_len = out.size();
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 || !SetOAEP(ctx.get(), md) ||
      EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &out_len,
                       Uchars(plaintext), plaintext.size()) != 1)
    return Fail(OpenSslErrorText("crypto/rsa"));
  // The ciphertext length comes from OpenSSL, which was given room for k bytes.
  out.resize(out_len);
  return out;
}

Result<Bytes> OAEPDecrypt(EVP_PKEY* key, RsaOaepAlg alg, std::string_view ciphertext) {
  const EVP_MD* md = Hash(alg);
  // This error depends on the variant alone and is returned before the ciphertext is looked at, so
  // it tells nothing about the data.
  if (!md) return NoOAEPAlgorithm();
  size_t k = static_cast<size_t>(EVP_PKEY_get_size(key));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
  Bytes out(k, '\0');
  size_t out_len = out.size();
  // An oversized ciphertext joins the other failures here and gets the same message as a bad
  // padding or a failed setup.
  if (ciphertext.size() > k || !ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      !SetOAEP(ctx.get(), md) ||
      EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &out_len,
                       Uchars(ciphertext), ciphertext.size()) != 1) {
    // A failed call may have left partial output in the buffer.
    OPENSSL_cleanse(out.data(), out.size());
    // Drops OpenSSL's detailed reason, so that a later OpenSslErrorText on this thread cannot pick
    // it up.
    ERR_clear_error();
    return Fail("crypto/rsa: decryption error");
  }
  // Must come before the resize, which drops the tail from the string without erasing it.
  OPENSSL_cleanse(out.data() + out_len, out.size() - out_len);
  out.resize(out_len);
  return out;
}

}  // namespace qz::crypto::jwk
