// Base32 (RFC 4648 alphabet, upper case, no padding): one-time-password
// secrets in otpauth:// addresses and Duo identifiers.
#pragma once

#include <string>
#include <string_view>

namespace qz::qzd::api {

std::string Base32Encode(std::string_view bytes);

}  // namespace qz::qzd::api
