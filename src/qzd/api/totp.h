// Time-based one-time passwords (RFC 6238 over RFC 4226, HMAC-SHA1), the
// second factor that "qzd mfa totp" enables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::qzd::api {

// The code for one counter value (time step), zero-padded to `digits`.
std::string TOTPCode(std::string_view secret, int64_t counter, int digits);

struct TOTPCheck {
  int64_t now = 0;         // Unix seconds
  int period = 30;         // seconds per step
  int digits = 6;
  int64_t lastStep = -1;   // steps up to this one were used already
};

// The time step whose code equals `code`, looking one step either side of
// now; none when no step matches. Steps at or before `lastStep` never
// match, so each code is accepted once.
std::optional<int64_t> MatchTOTP(std::string_view secret, std::string_view code, const TOTPCheck& check);

}  // namespace qz::qzd::api
