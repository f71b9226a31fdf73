// The update check that qz asks, whether a newer client than 0.3 exists
// (HandleUpdateCheck, handlers.h), and the comparison of dotted version
// texts ("0.3", "0.10.1") that answers it.
#pragma once

#include <string_view>

namespace qz::qzd::api {

// Negative, zero or positive as `a` is older than, the same as or newer
// than `b`. Parts are compared as numbers when both are all digits, else
// as text; a missing part counts as 0 ("0.3" equals "0.3.0").
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace qz::qzd::api
