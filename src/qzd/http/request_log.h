// The log: one line per request (time, client address, method, path
// without its query, status and duration), a fixed line for each failed
// sign-in, and the server's own messages. Never a body, a key, a token, an
// e-mail address, a key ID or a header value.
//
// In text, a request is
//   2024-05-01T12:00:00Z 203.0.113.7 GET /api/v1/auth 200 1.234ms
// and a failed sign-in adds, for tools such as fail2ban,
//   2024-05-01T12:00:00Z failed sign-in from 203.0.113.7: password
// its cause being "password" (a wrong master password or secret key),
// "second-factor" or "lockout" (refused while earlier failures make its
// source wait). In JSON each line is one object: "time", "level" ("info",
// "warning" for a failed sign-in, "error" for a 5xx), "client", "method",
// "route" (the pattern of the API's route that served it, "-" for none),
// "path" (as in text), "status", "duration_ms", and where known "account" (the
// session's account UUID) and "signin_failure" (the cause); a message has
// "time", "level" and "message".
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qzd/http/server_loop.h"

namespace qz::qzd::http {

enum class LogFormat { kText, kJSON };

// "text" or "json" (the --log-format flag).
Result<LogFormat> ParseLogFormat(std::string_view text);

// The path of a request target without query or fragment; bytes outside
// printable ASCII are shown as "?" so a request cannot forge log lines.
// Segments that name an account or a device (those of the sign-in lookup,
// and anything like an e-mail address) are shown as "*": they are found
// after percent-decoding, as the API routes the path, so an escaped
// spelling of a route hides nothing.
std::string LoggedPath(std::string_view target);

// The lines a served request adds to the log, each ending in a line break.
std::string RequestLogLines(std::chrono::system_clock::time_point when, const ServedRequest& request,
                            LogFormat format);

// A message of the server's own, "qzd: <text>" in text.
std::string MessageLogLine(std::chrono::system_clock::time_point when, std::string_view level,
                           std::string_view text, LogFormat format);

}  // namespace qz::qzd::http
