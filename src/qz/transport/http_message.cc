/*
 * Looks up headers and checks the characters of header names and values, byte by byte and
 * independent of locale.
 */
#include "qz/transport/http_message.h"

#include <algorithm>
#include <cstring>

#include "qz/ascii.h"

namespace qz::transport {
namespace {

bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds capitals: 'A' (0x41) becomes 'a' (0x61).
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  // strchr also finds the terminating zero, so NUL is ruled out first.
  return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return EqualsIgnoringAsciiCase(a, b);
}

std::optional<std::string> FindHeader(const HTTPHeaders& headers, std::string_view name) {
  for (const auto& header : headers)
    if (EqualsIgnoreCase(header.name, name)) return header.value;
  return std::nullopt;
}

bool IsHTTPToken(std::string_view text) {
  // all_of holds for empty text, which is no token.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
}

bool IsValidHeaderValue(std::string_view text) {
  // Visible characters, spaces, tabs and obs-text; no control characters.
  return std::all_of(text.begin(), text.end(), [](char ch) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the range test.
    auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7f);
  });
}

}  // namespace qz::transport
