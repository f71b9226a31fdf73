#include "qz/unicode/case_folding.h"

#include <array>
#include <utf8proc.h>

#include "qz/unicode/utf8.h"

namespace qz::unicode {
namespace {

// Folding sequences are at most three code points long.
struct Folding {
  std::array<utf8proc_int32_t, 4> points{};
  utf8proc_ssize_t size = 0;
  bool operator==(const Folding&) const = default;
};

Folding FullFold(char32_t r) {
  Folding f;
  int boundclass = 0;
  f.size = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(r), f.points.data(),
                                   f.points.size(), UTF8PROC_CASEFOLD, &boundclass);
  if (f.size < 1 || f.size > static_cast<utf8proc_ssize_t>(f.points.size())) {
    f = Folding{};
    f.points[0] = static_cast<utf8proc_int32_t>(r);
    f.size = 1;
  }
  return f;
}

}  // namespace

// utf8proc carries only the full case folding (statuses C and F). Where the
// full folding is one code point it is the simple one. Where it is several,
// the simple folding (status S) is the lower-case mapping when that folds
// to the same sequence (U+1E9E -> U+00DF, U+1F88 -> U+1F80), and otherwise
// there is none (U+00DF, U+0130, U+FB01 stay themselves).
char32_t SimpleFold(char32_t r) {
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return r;
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + ('a' - 'A') : r;
  Folding full = FullFold(r);
  if (full.size == 1) return static_cast<char32_t>(full.points[0]);
  char32_t lower = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(r)));
  if (lower != r && FullFold(lower) == full) return lower;
  return r;
}

bool EqualFold(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    auto [ra, sa] = DecodeRune(a);
    auto [rb, sb] = DecodeRune(b);
    a.remove_prefix(sa);
    b.remove_prefix(sb);
    if (ra != rb && SimpleFold(ra) != SimpleFold(rb)) return false;
  }
  return a.empty() && b.empty();
}

}  // namespace qz::unicode
