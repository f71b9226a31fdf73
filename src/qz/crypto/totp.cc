/*
 * Computes one-time passwords from a secret and a moving counter. TOTPCode decodes the secret and
 * turns the time into a count of whole periods; HotpCode runs HMAC over that count and cuts the
 * result down to decimal digits. No state is kept, so equal inputs give equal codes.
 */
#include "qz/crypto/totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "qz/base32/base32.h"

namespace qz::crypto {
namespace {

const EVP_MD* digestOf(TOTPAlgorithm algorithm) {
  // There is no default label, so a compiler can warn when a new enumerator is left out.
  switch (algorithm) {
    case TOTPAlgorithm::kSHA256:
      return EVP_sha256();
    case TOTPAlgorithm::kSHA512:
      return EVP_sha512();
    case TOTPAlgorithm::kMD5:
      return EVP_md5();
    case TOTPAlgorithm::kSHA1:
      break;
  }
  return EVP_sha1();
}

}  // namespace

Result<std::string> HotpCode(std::string_view key, uint64_t counter, int digits, TOTPAlgorithm algorithm) {
  // Nine is the limit because 10^9 still fits the 32-bit modulus below and 10^10 does not.
  if (digits < 1 || digits > 9) return Fail("A one-time password has 1 to 9 digits, not " + std::to_string(digits));
  unsigned char message[8];
  // Filled from the last byte backwards: counter 258 ends in the bytes 01 02.
  for (int i = 7; i >= 0; --i, counter >>= 8) message[i] = static_cast<unsigned char>(counter & 0xff);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(digestOf(algorithm), key.data(), static_cast<int>(key.size()), message, sizeof message, mac, &length) ||
      length < 16)
    return Fail("HMAC of the one-time password failed");
  // Dynamic truncation: 31 bits from the offset named by the last nibble
  // (at most 15, so the 4 bytes lie inside even MD5's 16).
  unsigned offset = mac[length - 1] & 0x0f;
  // Matters for MD5 alone: with 16 bytes, offsets 13 to 15 become 12, while SHA-1's 20 bytes hold
  // even 15 + 4 = 19.
  if (offset + 4 > length) offset = length - 4;
  uint32_t value = (static_cast<uint32_t>(mac[offset] & 0x7f) << 24) | (static_cast<uint32_t>(mac[offset + 1]) << 16) |
                   (static_cast<uint32_t>(mac[offset + 2]) << 8) | static_cast<uint32_t>(mac[offset + 3]);
  uint32_t modulus = 1;
  for (int i = 0; i < digits; ++i) modulus *= 10;
  std::string code = std::to_string(value % modulus);
  // The remainder has at most `digits` digits, so the subtraction cannot wrap. With six digits,
  // 1000042 leaves 42 and gives "000042".
  code.insert(0, static_cast<size_t>(digits) - code.size(), '0');
  return code;
}

Result<std::string> TOTPCode(std::string_view base32Secret, int64_t unixTime, const TOTPOpts& opts) {
  if (opts.period < 0)
    return Fail("The one-time password's period is negative (" + std::to_string(opts.period) +
                " seconds); it must be a positive number of seconds");
  if (unixTime < 0) return Fail("The clock is set before 1970; no one-time password can be made");
  auto key = base32::DecodePadded(base32Secret);
  if (!key) return Fail("Decoding of secret as base32 failed.");
  int64_t period = opts.period == 0 ? 30 : opts.period;
  // The division rounds down, so a code holds for a whole step: with period 30, times 30 to 59 all
  // give counter 1.
  return HotpCode(*key, static_cast<uint64_t>(unixTime / period), opts.digits, opts.algorithm);
}

}  // namespace qz::crypto
