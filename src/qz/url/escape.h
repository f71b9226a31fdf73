// Percent-escaping of URL components, with the same rules per component as
// Go's net/url, so that the server reads back exactly the text we meant.
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::url {

enum class Encoding {
  kPath,            // a whole path: only "?" among the reserved characters
  kPathSegment,     // one path segment: also "/", ";" and ","
  kHost,            // host[:port] and IPv6 literals
  kZone,            // the zone of an IPv6 literal
  kUserPassword,    // user information before "@"
  kQueryComponent,  // a query key or value: every reserved character
  kFragment,
};

// Whether the byte must be written as %XX in this component.
bool ShouldEscape(unsigned char c, Encoding mode);

// %XX with upper-case hex for every byte that needs it; a space in a query
// component becomes "+".
std::string Escape(std::string_view text, Encoding mode);

// Decodes %XX (and "+" in a query component). Fails on a malformed escape,
// and in hosts on escapes of ASCII bytes and on characters a host cannot
// hold.
Result<std::string> Unescape(std::string_view text, Encoding mode);

// One path segment or one query value, escaped.
inline std::string PathEscape(std::string_view text) { return Escape(text, Encoding::kPathSegment); }
inline std::string QueryEscape(std::string_view text) {
  return Escape(text, Encoding::kQueryComponent);
}
inline Result<std::string> QueryUnescape(std::string_view text) {
  return Unescape(text, Encoding::kQueryComponent);
}

// Text as Go's %q writes it, for error messages.
std::string QuoteForError(std::string_view text);

}  // namespace qz::url
