// The one log line per request: time, method, path without its query,
// status and duration. Never a body, a key, a token, an e-mail address or
// a header value.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::qzd::http {

// The path of a request target without query or fragment; bytes outside
// printable ASCII are shown as "?" so a request cannot forge log lines.
// Segments that name an account or a device (those of the sign-in lookup,
// and anything like an e-mail address) are shown as "*": they are found
// after percent-decoding, as the API routes the path, so an escaped
// spelling of a route hides nothing.
std::string LoggedPath(std::string_view target);

// "2024-05-01T12:00:00Z GET /api/v1/auth 200 1.234ms"
std::string RequestLogLine(std::chrono::system_clock::time_point when, std::string_view method,
                           std::string_view target, int status, std::chrono::microseconds duration);

}  // namespace qz::qzd::http
