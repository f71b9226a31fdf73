// The one-time-password setup stored in an item's field: either a bare
// base32 secret (any case, spaces and other separators allowed) or an
// "otpauth://" address whose query names the secret, digits, algorithm and
// period.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/crypto/totp.h"
#include "qz/error.h"

namespace qz::client {

struct TOTPSetup {
  std::string secret;  // filtered base32 text
  crypto::TOTPOpts opts;
};

// Reads a setup. From an address: "digits" exactly 8 gives 8 digits, else
// 6; "alg" exactly "SHA256", "SHA512" or "MD5" picks that hash, else SHA-1;
// "period" a decimal integer, else 0 (30 seconds). Fails with "TOTP secret
// is invalid or missing" when no base32 character is left of the secret,
// and with a fixed message for an address that does not parse: errors
// never quote the value, which holds the secret.
Result<TOTPSetup> GetTOTPOpts(std::string_view value);

// The code that the setup gives at `unixTime` (GetTOTPOpts, then
// crypto::TOTPCode): a pure function of the value and the time.
Result<std::string> TOTPCodeOfSetup(std::string_view value, int64_t unixTime);

// The text upper-cased (Unicode simple mapping) with everything but "A".."Z"
// and "2".."7" dropped.
std::string Base32Filter(std::string_view text);

}  // namespace qz::client
