// Unicode white space: the characters with the White_Space property.
#pragma once

#include <string>
#include <string_view>

namespace qz::unicode {

// True for U+0009..U+000D, U+0085 and the separators (categories Zs, Zl
// and Zp): U+0020, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000. U+001C..U+001F and U+200B are not white space.
bool IsSpace(char32_t r);

// The text without leading and trailing white space. Invalid UTF-8 is no
// white space: such bytes stop the trimming and are kept as they are.
std::string TrimSpace(std::string_view text);

}  // namespace qz::unicode
