// Request paths: percent-decoding and splitting into segments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::api {

// Decodes every "%XX" (two hexadecimal digits); a "%" not followed by two
// hexadecimal digits is an error. "+" stays "+", as in a URL path.
Result<std::string> PercentDecode(std::string_view text);

// The segments of a raw path, each percent-decoded on its own, so that an
// escaped "/" inside a segment (an e-mail address) stays in its segment.
// "/a/b/" gives "a", "b" and an empty last segment.
Result<std::vector<std::string>> PathSegments(std::string_view rawPath);

}  // namespace qz::qzd::api
