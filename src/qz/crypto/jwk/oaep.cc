/*
 * Encrypts and decrypts single RSA-OAEP blocks, with a fresh OpenSSL context for each call. Both
 * directions get the digest from Hash, turn kNone away, initialise the context and only then let
 * SetOaep choose padding and hashes. Encryption reports OpenSSL's own error text, while decryption
 * hides it behind one message.
 */
#include "qz/crypto/jwk/oaep.h"

#include <memory>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "qz/crypto/openssl_error.h"

namespace qz::crypto::jwk {
namespace {

using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

bool SetOaep(EVP_PKEY_CTX* ctx, const EVP_MD* md) {
  return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0 &&
         EVP_PKEY_CTX_set_rsa_oaep_md(ctx, md) > 0 && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, md) > 0;
}

const unsigned char* Uchars(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::unexpected<Error> NoOaepAlgorithm() {
  return Fail("crypto/rsa: the key names no RSA-OAEP algorithm");
}

Result<Bytes> OaepEncrypt(EVP_PKEY* key, RsaOaepAlg alg, std::string_view plaintext) {
  const EVP_MD* md = Hash(alg);
  if (!md) return NoOaepAlgorithm();
  size_t k = static_cast<size_t>(EVP_PKEY_get_size(key));
  size_t h = static_cast<size_t>(EVP_MD_get_size(md));
  // The first test keeps the unsigned subtraction from wrapping for tiny keys. A 2048-bit key has
  // k = 256, so the limit is 214 bytes with SHA-1 (h = 20) and 190 with SHA-256 (h = 32).
  if (k < 2 * h + 2 || plaintext.size() > k - 2 * h - 2)
    return Fail("crypto/rsa: message too long for RSA key size");

  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
  Bytes out(k, '\0');
  size_t out_len = out.size();
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 || !SetOaep(ctx.get(), md) ||
      EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &out_len,
                       Uchars(plaintext), plaintext.size()) != 1)
    return Fail(OpenSslErrorText("crypto/rsa"));
  out.resize(out_len);
  return out;
}

Result<Bytes> OaepDecrypt(EVP_PKEY* key, RsaOaepAlg alg, std::string_view ciphertext) {
  const EVP_MD* md = Hash(alg);
  if (!md) return NoOaepAlgorithm();
  size_t k = static_cast<size_t>(EVP_PKEY_get_size(key));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
  Bytes out(k, '\0');
  size_t out_len = out.size();
  // The init call must come before SetOaep, because the padding controls need a context with an
  // operation set.
  if (ciphertext.size() > k || !ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
      !SetOaep(ctx.get(), md) ||
      EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &out_len,
                       Uchars(ciphertext), ciphertext.size()) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    // Entries left in the thread's OpenSSL error queue could otherwise surface in the text of a
    // later, unrelated failure.
    ERR_clear_error();
    return Fail("crypto/rsa: decryption error");
  }
  // out_len is now the plaintext length; the rest of the k-byte buffer is wiped first because
  // shrinking the string does not erase it.
  OPENSSL_cleanse(out.data() + out_len, out.size() - out_len);
  out.resize(out_len);
  return out;
}

}  // namespace qz::crypto::jwk
