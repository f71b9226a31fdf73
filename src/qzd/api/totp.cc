/*
 * Computes one-time codes and finds the time step that a submitted code belongs to.
 */
#include "qzd/api/totp.h"

#include <openssl/crypto.h>

#include "qz/crypto/totp.h"

namespace qz::qzd::api {

std::string TOTPCode(std::string_view secret, int64_t counter, int digits) {
  if (counter < 0) return {};
  return crypto::HotpCode(secret, static_cast<uint64_t>(counter), digits, crypto::TOTPAlgorithm::kSHA1).value_or("");
}

std::optional<int64_t> MatchTOTP(std::string_view secret, std::string_view code, const TOTPCheck& check) {
  if (check.period <= 0 || check.digits <= 0 || check.digits > 9) return std::nullopt;
  if (code.size() != static_cast<size_t>(check.digits)) return std::nullopt;
  int64_t current = check.now / check.period;
  // At now 59 with period 30, current is 1 and steps 0 to 2 are tried; with lastStep 1, only step
  // 2.
  for (int64_t step = current - 1; step <= current + 1; ++step) {
    if (step < 0 || step <= check.lastStep) continue;
    std::string expected = TOTPCode(secret, step, check.digits);
    // TOTPCode returns an empty string on failure, which the size test keeps from matching.
    if (expected.size() == code.size() && CRYPTO_memcmp(expected.data(), code.data(), code.size()) == 0)
      return step;
  }
  return std::nullopt;
}

}  // namespace qz::qzd::api
