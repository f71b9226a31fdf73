#include "qz/crypto/sha/sha.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qz::crypto::sha {
namespace {

Bytes Digest(const EVP_MD* md, std::string_view bytes) {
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

}  // namespace qz::crypto::sha
