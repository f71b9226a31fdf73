// One-time codes as an authenticator app makes them, written apart from
// qzd's own code so that tests check it against an independent reckoning.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <ctime>
#include <regex>
#include <string>

namespace qz::testing {

// The bytes of base32 text (upper case, no padding).
inline std::string Base32Bytes(const std::string& text) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z' ? c - 'A' : c - '2' + 26;
    buffer = (buffer << 5) | static_cast<uint32_t>(v);
    bits += 5;
    if (bits >= 8) {
      out += static_cast<char>((buffer >> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  return out;
}

// The base32 secret of an otpauth:// address.
inline std::string TOTPSecret(const std::string& otpauth) {
  std::smatch m;
  if (!std::regex_search(otpauth, m, std::regex("secret=([A-Z2-7]+)"))) return "";
  return Base32Bytes(m[1].str());
}

// RFC 4226: the code of the counter, with HMAC over `md`.
inline std::string Hotp(const std::string& secret, uint64_t counter, int digits = 6, const EVP_MD* md = EVP_sha1()) {
  unsigned char message[8];
  for (int i = 7; i >= 0; --i, counter >>= 8) message[i] = static_cast<unsigned char>(counter & 0xff);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(md, secret.data(), static_cast<int>(secret.size()), message, 8, mac, &length);
  // MD5's 16 bytes hold no 4 bytes past offset 12: the last 4 are taken.
  unsigned offset = mac[length - 1] & 0x0f;
  if (offset + 4 > length) offset = length - 4;
  uint32_t value = (static_cast<uint32_t>(mac[offset] & 0x7f) << 24) | (mac[offset + 1] << 16) |
                   (mac[offset + 2] << 8) | mac[offset + 3];
  uint32_t modulus = 1;
  for (int i = 0; i < digits; ++i) modulus *= 10;
  std::string code = std::to_string(value % modulus);
  return std::string(static_cast<size_t>(digits) - code.size(), '0') + code;
}

// RFC 6238 with HMAC-SHA1, six digits and 30-second steps.
inline std::string TOTP(const std::string& secret, int64_t unixTime = std::time(nullptr)) {
  return Hotp(secret, static_cast<uint64_t>(unixTime / 30));
}

}  // namespace qz::testing
