/*
 * Computes SHA-1, SHA-256 and HMAC-SHA256 through OpenSSL and renders bytes as hex. Digests are
 * returned as raw bytes, so text output needs LowerHex as a second step. Sha256Stream keeps one
 * OpenSSL context for its lifetime, which Update feeds and Finish closes.
 */
#include "qz/crypto/sha/sha.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qz::crypto::sha {
namespace {

Bytes Digest(const EVP_MD* md, std::string_view bytes) {
  // Room for the longest digest; len then says how much was written, 20 bytes for SHA-1.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out, &len, md, nullptr);
  return Bytes(reinterpret_cast<char*>(out), len);
}

}  // namespace

Bytes Sha256(std::string_view bytes) { return Digest(EVP_sha256(), bytes); }
Bytes Sha1(std::string_view bytes) { return Digest(EVP_sha1(), bytes); }

Bytes HmacSha256(std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &len);
  return Bytes(reinterpret_cast<char*>(out), len);
}

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_) EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr);
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(ctx_); }

void Sha256Stream::Update(std::string_view bytes) {
  if (ctx_) EVP_DigestUpdate(ctx_, bytes.data(), bytes.size());
}

Bytes Sha256Stream::Finish() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // Without a context, or when OpenSSL fails, the result is empty instead of 32 bytes.
  if (!ctx_ || EVP_DigestFinal_ex(ctx_, out, &len) != 1) return {};
  return Bytes(reinterpret_cast<char*>(out), len);
}

std::string LowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that the shift cannot give a negative index: 0xAF splits into 10 and 15 and gives
  // "af".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace qz::crypto::sha
