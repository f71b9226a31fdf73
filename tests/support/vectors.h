// Known-answer vectors: JSON files with hex-encoded bytes.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qz::testing {

// Loads tests/vectors/<name>; fails the test (and returns null) if it
// cannot be read or parsed.
nlohmann::json LoadVectors(std::string_view name);

// The list named `list` (an array, or an object of named vectors) in the
// vector file; with `having`, only the vectors of the array that hold that
// member. A missing file, a missing list or one left empty fails the test,
// so that a loop over a renamed list cannot pass without a case; the result
// is then an empty array.
nlohmann::json VectorList(std::string_view file, std::string_view list, std::string_view having = "");

// Hex (either case) to bytes, and back (lower case). A character that is
// no hex digit, or an odd number of digits, fails the test and gives "".
std::string FromHex(std::string_view hex);
std::string ToHex(std::string_view bytes);

}  // namespace qz::testing
