// Reading the RFC 3339 times of session files.
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qz/json/reader.h"
#include "qz/json/time.h"

namespace qz::server::model {

// Reads a time member; absent or null gives the zero time, a member that is
// not RFC 3339 text is an error.
Status ReadTimeMember(const json::ObjectReader& r, std::string_view record, std::string_view key,
                      json::Time& out);

}  // namespace qz::server::model
