/*
 * Rewrites text in NFKD while carrying bytes that are not UTF-8 through unchanged. Text that is
 * all ASCII is already normalized and returns early; the rest is cut into alternating runs of
 * valid and invalid bytes, and only the valid runs go to utf8proc.
 */
#include "qz/unicode/normalize.h"

#include <cstdlib>

#include <utf8proc.h>

#include "qz/unicode/utf8.h"

namespace qz::unicode {
namespace {

// The length of the valid UTF-8 sequence at the start of s, or 0.
size_t ValidRuneLength(std::string_view s) {
  auto [r, size] = DecodeRune(s);
  // A U+FFFD really present in the text also decodes to kRuneError, but with size 3, so the size
  // tells it from a bad byte.
  return r == kRuneError && size == 1 ? 0 : size;
}

void AppendNFKD(std::string& out, std::string_view valid) {
  utf8proc_uint8_t* mapped = nullptr;
  utf8proc_ssize_t size =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                   static_cast<utf8proc_ssize_t>(valid.size()), &mapped,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE |
                                                  UTF8PROC_COMPAT));
  if (size < 0) {
    out += valid;  // cannot happen for valid UTF-8 short of memory
  } else {
    out.append(reinterpret_cast<const char*>(mapped), static_cast<size_t>(size));
  }
  std::free(mapped);
}

}  // namespace

std::string NFKD(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(text);

  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    // The run is taken as long as possible because combining marks are reordered across
    // neighbouring code points.
    for (size_t n; i < text.size() && (n = ValidRuneLength(text.substr(i))) > 0;) i += n;
    if (i > start) AppendNFKD(out, text.substr(start, i - start));
    while (i < text.size() && ValidRuneLength(text.substr(i)) == 0) out += text[i++];
  }
  return out;
}

}  // namespace qz::unicode
