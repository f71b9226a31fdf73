// Turns account-server replies that report a failure into server errors
// (Error::Qz), whose code the program exits with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::server::errors {

// The server error code for an HTTP status; 0 for statuses without one.
int ErrorCodeForStatus(int status);

// The message for a server error code; empty for codes without one. The
// item operations use it for their per-item failure codes.
std::string MessageForCode(int code);

// Whether the reply is an error, and which. Status 200 is an error only
// when its body is a JSON object with a non-zero "errorCode"; every other
// status is always one, coded with the HTTP status itself.
std::optional<Error> IsQzError(int status, std::string_view body);

}  // namespace qz::server::errors
