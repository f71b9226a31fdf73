#include "qz/crypto/jwk/rsa_pkey.h"

#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include "qz/crypto/openssl_error.h"
#include "qz/crypto/sha/sha.h"

namespace qz::crypto::jwk {
namespace {

struct BnFree {
  void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn ToBn(std::string_view bytes) {
  return Bn(BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()), nullptr));
}

// Parts larger than this cannot belong to any key OpenSSL will use.
constexpr size_t kMaxPartBytes = 16384 / 8 + 1;

Status CheckExponent(const BIGNUM* e) {
  if (BN_is_zero(e) || BN_is_one(e)) return Fail("crypto/rsa: public exponent too small");
  if (BN_num_bits(e) > 31) return Fail("crypto/rsa: public exponent too large");
  return {};
}

struct Param {
  const char* name;
  std::string_view bytes;
};

// Builds the key from named BIGNUM parameters (EVP_PKEY_fromdata).
Result<RsaPkey> FromData(std::initializer_list<Param> params, int selection) {
  std::vector<Bn> bns;
  for (const auto& p : params) {
    if (p.bytes.size() > kMaxPartBytes) return Fail("crypto/rsa: key too large");
    Bn bn = ToBn(p.bytes);
    if (!bn) return Fail(OpenSslErrorText("crypto/rsa"));
    if (BN_is_zero(bn.get())) return Fail("crypto/rsa: invalid key: empty or zero part");
    if (std::string_view(p.name) == OSSL_PKEY_PARAM_RSA_E) QZ_RETURN_IF_ERROR(CheckExponent(bn.get()));
    bns.push_back(std::move(bn));
  }

  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(),
                                                                      &OSSL_PARAM_BLD_free);
  if (!bld) return Fail(OpenSslErrorText("crypto/rsa"));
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
  return RsaPkey(pkey, &EVP_PKEY_free);
}

}  // namespace

Result<RsaPkey> BuildRsaPublicKey(std::string_view n, std::string_view e) {
  return FromData({{OSSL_PKEY_PARAM_RSA_N, n}, {OSSL_PKEY_PARAM_RSA_E, e}}, EVP_PKEY_PUBLIC_KEY);
}

Result<RsaPkey> BuildRsaPrivateKey(const RsaPrivateParts& parts) {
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

Bytes RsaPkeyCache::Digest(std::initializer_list<std::string_view> parts) {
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

}  // namespace qz::crypto::jwk
