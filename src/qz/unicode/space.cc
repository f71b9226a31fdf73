#include "qz/unicode/space.h"

#include <utf8proc.h>

#include "qz/unicode/utf8.h"

namespace qz::unicode {
namespace {

// The last code point of the text and its length in bytes; an invalid or
// truncated ending gives (kRuneError, 1).
std::pair<char32_t, size_t> DecodeLastRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  size_t end = s.size();
  size_t start = end - 1;
  if (static_cast<unsigned char>(s[start]) < 0x80) return {static_cast<unsigned char>(s[start]), 1};
  // Step back over continuation bytes, at most to the longest sequence.
  size_t limit = end >= 4 ? end - 4 : 0;
  while (start > limit && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  auto [r, size] = DecodeRune(s.substr(start));
  if (start + size != end) return {kRuneError, 1};
  return {r, size};
}

}  // namespace

bool IsSpace(char32_t r) {
  if (r == ' ' || (r >= '\t' && r <= '\r') || r == 0x85) return true;
  if (r < 0x80 || r > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(r))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

std::string TrimSpace(std::string_view text) {
  while (!text.empty()) {
    auto [r, size] = DecodeRune(text);
    if (!IsSpace(r)) break;  // also stops at invalid bytes (U+FFFD)
    text.remove_prefix(size);
  }
  while (!text.empty()) {
    auto [r, size] = DecodeLastRune(text);
    if (!IsSpace(r)) break;
    text.remove_suffix(size);
  }
  return std::string(text);
}

}  // namespace qz::unicode
