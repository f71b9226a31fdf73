// Simple (one-to-one) Unicode case mapping of code points and strings.
// Strings map code point by code point; bytes that are not valid UTF-8
// come out as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace qz::unicode {

// The simple upper-, lower- and title-case mappings of UnicodeData; a code
// point without a mapping maps to itself (so U+00DF stays U+00DF).
char32_t SimpleUpper(char32_t r);
char32_t SimpleLower(char32_t r);
char32_t SimpleTitle(char32_t r);

std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// Title case of words: every letter that begins a word is mapped to title
// case, the rest is left alone. Words are separated by ASCII characters
// other than letters, digits and "_", and by Unicode white space; other
// non-ASCII characters (letters, digits, marks, symbols) continue a word.
std::string Title(std::string_view text);

}  // namespace qz::unicode
