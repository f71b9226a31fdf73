/*
 * Changes the case of UTF-8 text through utf8proc, one code point at a time. ToUpper, ToLower and
 * Title share the decode, map and append loop in Map and differ only in the function they pass to
 * it. Title's function also carries the previous code point from call to call, so it depends on
 * Map visiting the text in order.
 */
#include "qz/unicode/case_mapping.h"

#include <utf8proc.h>

#include "qz/unicode/space.h"
#include "qz/unicode/utf8.h"

namespace qz::unicode {
namespace {

constexpr char32_t kSharpS = 0xDF;

bool IsCodePoint(char32_t r) { return r <= 0x10FFFF && !(r >= 0xD800 && r <= 0xDFFF); }

template <class F>
std::string Map(std::string_view text, F mapping) {
  std::string out;
  // Only a first guess: a mapping can change the byte length, as U+023A (2 bytes) lower-cases to
  // U+2C65 (3 bytes).
  out.reserve(text.size());
  while (!text.empty()) {
    auto [r, size] = DecodeRune(text);
    AppendRune(out, mapping(r));
    text.remove_prefix(size);
  }
  return out;
}

bool IsLetter(char32_t r) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool IsSeparator(char32_t r) {
  if (r < 0x80) {
    bool wordChar = (r >= '0' && r <= '9') || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') ||
                    r == '_';
    return !wordChar;
  }
  if (IsLetter(r) || utf8proc_category(static_cast<utf8proc_int32_t>(r)) == UTF8PROC_CATEGORY_ND)
    return false;
  return IsSpace(r);
}

}  // namespace

// utf8proc upper-cases U+00DF to U+1E9E, a mapping that UnicodeData does
// not have; we keep to UnicodeData's simple mappings.
char32_t SimpleUpper(char32_t r) {
  if (!IsCodePoint(r) || r == kSharpS) return r;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r)));
}

char32_t SimpleLower(char32_t r) {
  if (!IsCodePoint(r)) return r;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r)));
}

char32_t SimpleTitle(char32_t r) {
  if (!IsCodePoint(r) || r == kSharpS) return r;
  return static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(r)));
}

std::string ToUpper(std::string_view text) { return Map(text, SimpleUpper); }
std::string ToLower(std::string_view text) { return Map(text, SimpleLower); }

std::string Title(std::string_view text) {
  // The initial space makes the first code point start a word. Later ones compare against the
  // unmapped predecessor: in "don't" the apostrophe is a separator, so the result is "Don'T".
  char32_t previous = ' ';
  return Map(text, [&previous](char32_t r) {
    bool startsWord = IsSeparator(previous);
    previous = r;
    return startsWord ? SimpleTitle(r) : r;
  });
}

}  // namespace qz::unicode
