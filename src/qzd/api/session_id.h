// Sign-in session IDs and the SRP multiplier they give.
#pragma once

#include <string>
#include <string_view>

#include "qz/big/int.h"
#include "qz/error.h"

namespace qz::qzd::api {

// 16 random bytes as 26 upper-case base32 characters (RFC 4648, no padding).
Result<std::string> NewSessionID();

// k of the sign-in exchange: the session ID's characters read as one
// big-endian number, first character most significant.
big::Int SessionMultiplier(std::string_view sessionID);

}  // namespace qz::qzd::api
