/*
 * Encrypts and decrypts whole messages held in memory. New picks the cipher by key length; Seal
 * and Open each create a fresh OpenSSL context from the stored cipher and key, so calls share no
 * changing state. Sealed data is the ciphertext with the tag at its end, and Open splits it the
 * same way. The caller supplies the nonce and must never use one twice for sealing with the same
 * key, since GCM then loses both secrecy and authenticity.
 */
#include "qz/crypto/aes_gcm.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "qz/crypto/openssl_error.h"

namespace qz::crypto {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Fetched once: an explicit fetch spares OpenSSL a lookup on every use.
const EVP_CIPHER* CipherForKeySize(size_t size) {
  // These are never freed, so the raw pointer kept in an AESGCM stays valid.
  static const EVP_CIPHER* const aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr);
  static const EVP_CIPHER* const aes192 = EVP_CIPHER_fetch(nullptr, "AES-192-GCM", nullptr);
  static const EVP_CIPHER* const aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  switch (size) {
    case 16: return aes128;
    case 24: return aes192;
    case 32: return aes256;
    default: return nullptr;
  }
}

const unsigned char* Uchars(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Runs the cipher over `in`, appending to `out`, in pieces that fit an int.
bool Update(EVP_CIPHER_CTX* ctx, bool encrypt, std::string_view in, Bytes& out) {
  constexpr size_t kChunk = size_t{1} << 30;
  size_t start = out.size();
  // Grown once, before dst is taken, because a later resize could move the buffer. For the same
  // reason `in` must not view `out`.
  out.resize(start + in.size());
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  while (!in.empty()) {
    int n = static_cast<int>(std::min(in.size(), kChunk));
    int written = 0;
    int ok = encrypt ? EVP_EncryptUpdate(ctx, dst, &written, Uchars(in), n)
                     : EVP_DecryptUpdate(ctx, dst, &written, Uchars(in), n);
    // GCM gives one output byte per input byte, without padding, so a different count is an error.
    if (ok != 1 || written != n) return false;
    dst += n;
    in.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::unexpected<Error> AuthenticationFailed() {
  return Fail("cipher: message authentication failed");
}

}  // namespace

Result<AESGCM> AESGCM::New(std::string_view key) {
  const EVP_CIPHER* cipher = CipherForKeySize(key.size());
  if (!cipher) return Fail("crypto/aes: invalid key size " + std::to_string(key.size()));
  return AESGCM(cipher, key);
}

Result<Bytes> AESGCM::Seal(std::string_view nonce, std::string_view plaintext) const {
  if (nonce.size() != kGCMNonceSize) return Fail("cipher: incorrect nonce length given to GCM");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_EncryptInit_ex2(ctx.get(), cipher_, Uchars(key_), Uchars(nonce), nullptr) != 1)
    return Fail(OpenSslErrorText("cipher"));
  Bytes out;
  // Leaves room for the tag, so appending it does not reallocate: 5 bytes of plaintext give 21
  // sealed bytes.
  out.reserve(plaintext.size() + kGCMTagSize);
  int tail = 0;
  unsigned char tag[kGCMTagSize];
  // The tag can be read only after the final call. That call writes no data in GCM mode, so the
  // tag array can serve as its output buffer.
  if (!Update(ctx.get(), true, plaintext, out) ||
      EVP_EncryptFinal_ex(ctx.get(), tag, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGCMTagSize, tag) != 1)
    return Fail(OpenSslErrorText("cipher"));
  out.append(reinterpret_cast<const char*>(tag), kGCMTagSize);
  return out;
}

Result<Bytes> AESGCM::Open(std::string_view nonce, std::string_view sealed) const {
  if (nonce.size() != kGCMNonceSize) return Fail("cipher: incorrect nonce length given to GCM");
  // Fewer than 16 bytes cannot hold a tag and would make the subtraction below wrap around.
  // Exactly 16 is a sealed empty plaintext.
  if (sealed.size() < kGCMTagSize) return AuthenticationFailed();
  std::string_view ciphertext = sealed.substr(0, sealed.size() - kGCMTagSize);
  Bytes tag(sealed.substr(ciphertext.size()));

  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_DecryptInit_ex2(ctx.get(), cipher_, Uchars(key_), Uchars(nonce), nullptr) != 1)
    return Fail(OpenSslErrorText("cipher"));
  Bytes out;
  int tail = 0;
  unsigned char scratch[kGCMTagSize];
  // The tag must be set before the final call, which is the step that compares it.
  if (!Update(ctx.get(), false, ciphertext, out) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGCMTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), scratch, &tail) != 1) {
    // Unauthenticated plaintext never leaves this function.
    OPENSSL_cleanse(out.data(), out.size());
    // Drops what the failure left in this thread's OpenSSL error queue, so that it is not taken
    // for the cause of a later error.
    ERR_clear_error();
    return AuthenticationFailed();
  }
  return out;
}

}  // namespace qz::crypto
