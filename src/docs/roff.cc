/*
 * Escapes text for roff. RoffLine works through a single line character by character, and
 * RoffVerbatim splits a text into lines and passes each one through it.
 */
#include "docs/roff.h"

#include <cstdio>

#include "qz/unicode/utf8.h"

namespace qz::docs {
namespace {

std::string escapeCodePoint(char32_t rune) {
  char buffer[16];
  // At least four hexadecimal digits, more when needed: U+00E9 becomes \[u00E9], U+1F600 becomes
  // \[u1F600].
  std::snprintf(buffer, sizeof buffer, "\\[u%04X]", static_cast<unsigned>(rune));
  return buffer;
}

}  // namespace

std::string RoffLine(std::string_view text) {
  std::string out;
  // Only the first character matters, since roff looks for requests at the start of a line. "\&"
  // prints nothing.
  if (text.starts_with('.') || text.starts_with('\'')) out += "\\&";
  while (!text.empty()) {
    unsigned char c = static_cast<unsigned char>(text.front());
    if (c >= 0x80) {
      auto [rune, size] = unicode::DecodeRune(text);
      out += escapeCodePoint(rune);
      text.remove_prefix(size);
      continue;
    }
    switch (c) {
      case '\\': out += "\\e"; break;
      case '-': out += "\\-"; break;
      case '\'': out += "\\(aq"; break;
      case '`': out += "\\(ga"; break;
      default: out += static_cast<char>(c);
    }
    text.remove_prefix(1);
  }
  return out;
}

std::string RoffVerbatim(std::string_view text) {
  // Without this, "a\n" would gain an empty line at its end. Empty text still gives one line
  // break.
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::string out;
  for (;;) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    out += RoffLine(line);
    out += '\n';
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

}  // namespace qz::docs
