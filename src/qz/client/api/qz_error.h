// Turns account-server replies that report a failure into server errors
// (Error::Qz), whose code the program exits with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::client::api {

// Whether the reply is an error, and which. Status 200 is an error only
// when its body is a JSON object with a non-zero "errorCode"; every other
// status is always one, coded with the HTTP status itself.
std::optional<Error> IsQzError(int status, std::string_view body);

}  // namespace qz::client::api
