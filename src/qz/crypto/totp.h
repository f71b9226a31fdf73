// One-time passwords: HOTP (RFC 4226) and its time-based form TOTP
// (RFC 6238), with HMAC over SHA-1, SHA-256, SHA-512 or MD5 from OpenSSL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::crypto {

enum class TOTPAlgorithm { kSHA1 = 0, kSHA256 = 1, kSHA512 = 2, kMD5 = 3 };

struct TOTPOpts {
  int64_t period = 30;  // seconds per step; 0 counts as 30
  unsigned skew = 1;    // accepted steps either side when checking; unused for generating
  int digits = 6;       // 6 or 8 (any count from 1 to 9 works)
  TOTPAlgorithm algorithm = TOTPAlgorithm::kSHA1;
};

// The code for one counter value: dynamic truncation of the HMAC of the
// counter (8 bytes, big-endian) under `key`, modulo 10^digits, written with
// leading zeros. Fails only for a digit count outside 1 to 9.
Result<std::string> HotpCode(std::string_view key, uint64_t counter, int digits, TOTPAlgorithm algorithm);

// The code at `unixTime` for a secret in base32 text (whole 8-character
// groups, as an authenticator app shows it without spaces). Fails with
// "Decoding of secret as base32 failed." for any other text, and for a
// negative period or a time before 1970. Errors never quote the secret.
Result<std::string> TOTPCode(std::string_view base32Secret, int64_t unixTime, const TOTPOpts& opts);

}  // namespace qz::crypto
