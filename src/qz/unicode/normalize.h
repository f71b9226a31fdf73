// Unicode normalization.
#pragma once

#include <string>
#include <string_view>

namespace qz::unicode {

// Normalization form KD (compatibility decomposition). Bytes that are not
// valid UTF-8 are kept as they are; the valid text around them is
// normalized.
std::string NFKD(std::string_view text);

}  // namespace qz::unicode
