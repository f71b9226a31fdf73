#include "qzd/api/totp.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qz::qzd::api {

std::string TotpCode(std::string_view secret, int64_t counter, int digits) {
  unsigned char message[8];
  for (int i = 7; i >= 0; --i) {
    message[i] = static_cast<unsigned char>(counter & 0xff);
    counter >>= 8;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (!HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), message, sizeof message, mac,
            &macLength) ||
      macLength < 20)
    return {};
  // Dynamic truncation: 31 bits from the offset named by the last nibble.
  int offset = mac[macLength - 1] & 0x0f;
  uint32_t value = (static_cast<uint32_t>(mac[offset] & 0x7f) << 24) |
                   (static_cast<uint32_t>(mac[offset + 1]) << 16) |
                   (static_cast<uint32_t>(mac[offset + 2]) << 8) | static_cast<uint32_t>(mac[offset + 3]);
  uint64_t modulus = 1;
  for (int i = 0; i < digits; ++i) modulus *= 10;
  std::string code = std::to_string(value % modulus);
  if (code.size() < static_cast<size_t>(digits)) code.insert(0, static_cast<size_t>(digits) - code.size(), '0');
  return code;
}

std::optional<int64_t> MatchTotp(std::string_view secret, std::string_view code, const TotpCheck& check) {
  if (check.period <= 0 || check.digits <= 0 || check.digits > 9) return std::nullopt;
  if (code.size() != static_cast<size_t>(check.digits)) return std::nullopt;
  int64_t current = check.now / check.period;
  for (int64_t step = current - 1; step <= current + 1; ++step) {
    if (step < 0 || step <= check.lastStep) continue;
    std::string expected = TotpCode(secret, step, check.digits);
    if (expected.size() == code.size() && CRYPTO_memcmp(expected.data(), code.data(), code.size()) == 0)
      return step;
  }
  return std::nullopt;
}

}  // namespace qz::qzd::api
