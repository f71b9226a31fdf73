// Known-answer vectors: JSON files with hex-encoded bytes.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qz::testing {

// Loads tests/vectors/<name>; fails the test (and returns null) if unreadable.
nlohmann::json LoadVectors(std::string_view name);

// Lower-case hex to bytes, and back.
std::string FromHex(std::string_view hex);
std::string ToHex(std::string_view bytes);

}  // namespace qz::testing
