/*
 * Escapes and unescapes URL text under rules that depend on the component. ShouldEscape holds the
 * table of rules: Escape asks it which bytes to write as %XX, and Unescape asks it which bytes a
 * host or zone may not hold. Unescape runs twice over its input, first to check and then to
 * decode, and QuoteForError makes the offending text printable for its messages.
 */
#include "qz/url/escape.h"

#include "qz/ascii.h"
#include "qz/unicode/utf8.h"

namespace qz::url {
namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

}  // namespace

bool ShouldEscape(unsigned char c, Encoding mode) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;

  if (mode == Encoding::kHost || mode == Encoding::kZone) {
    // Sub-delimiters may stand in a host name; ":" and brackets belong to
    // "[ipv6]:port"; "<", ">" and '"' are let through so that the host
    // check, not the escaping, rejects them.
    switch (c) {
      case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
      case ',': case ';': case '=': case ':': case '[': case ']': case '<': case '>':
      case '"':
        return false;
      default:
        break;
    }
  }

  switch (c) {
    case '-': case '_': case '.': case '~':
      return false;
    case '$': case '&': case '+': case ',': case '/': case ':': case ';': case '=': case '?':
    case '@':
      switch (mode) {
        case Encoding::kPath:
          // The path is handled as a whole, so segment separators stay.
          return c == '?';
        case Encoding::kPathSegment:
          return c == '/' || c == ';' || c == ',' || c == '?';
        case Encoding::kUserPassword:
          return c == '@' || c == '/' || c == '?' || c == ':';
        case Encoding::kQueryComponent:
          return true;
        case Encoding::kFragment:
          return false;
        // Only "/", "?" and "@" get here for a host or zone, since the switch above has passed the
        // others; they end at the final return and are escaped.
        default:
          break;
      }
      break;
    default:
      break;
  }

  if (mode == Encoding::kFragment) {
    switch (c) {
      case '!': case '(': case ')': case '*':
        return false;
      default:
        break;
    }
  }
  // What remains is escaped in every mode, including "%", space, control bytes and all non-ASCII
  // bytes.
  return true;
}

std::string Escape(std::string_view text, Encoding mode) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The unsigned value keeps the table index below in range: byte 0xE9 gives 14 and 9, hence
    // "%E9", where a negative char would index before the table.
    auto c = static_cast<unsigned char>(ch);
    if (!ShouldEscape(c, mode)) {
      out += ch;
    } else if (c == ' ' && mode == Encoding::kQueryComponent) {
      out += '+';
    } else {
      out += '%';
      out += kUpperHex[c >> 4];
      out += kUpperHex[c & 15];
    }
  }
  return out;
}

Result<std::string> Unescape(std::string_view text, Encoding mode) {
  bool hostLike = mode == Encoding::kHost || mode == Encoding::kZone;
  // Check everything first: an error never comes with a partial result.
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // The length test comes first so that the digits are read only when both exist: "%4" has i +
      // 2 == size and fails, while "%41" passes.
      if (i + 2 >= text.size() || HexDigitValue(text[i + 1]) < 0 || HexDigitValue(text[i + 2]) < 0)
        return Fail("invalid URL escape " + QuoteForError(text.substr(i, 3)));
      std::string_view escape = text.substr(i, 3);
      // Hosts may escape only non-ASCII bytes, and "%25" for the percent
      // sign that introduces an IPv6 zone.
      if (mode == Encoding::kHost && HexDigitValue(text[i + 1]) < 8 && escape != "%25")
        return Fail("invalid URL escape " + QuoteForError(escape));
      if (mode == Encoding::kZone) {
        auto v = static_cast<unsigned char>(HexDigitValue(text[i + 1]) << 4 | HexDigitValue(text[i + 2]));
        // A zone may escape a space or any byte that a host could hold bare, so "%20" and "%41"
        // pass and "%2F" fails.
        if (escape != "%25" && v != ' ' && ShouldEscape(v, Encoding::kHost))
          return Fail("invalid URL escape " + QuoteForError(escape));
      }
      i += 3;
      continue;
    }
    // Raw non-ASCII bytes are let through in hosts, although Escape would write them as %XX.
    if (hostLike && c < 0x80 && ShouldEscape(c, mode))
      return Fail("invalid character " + QuoteForError(text.substr(i, 1)) + " in host name");
    ++i;
  }

  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '%') {
      // The first pass has proved that two hex digits follow, so neither the index nor the digit
      // value needs a check here.
      out += static_cast<char>(HexDigitValue(text[i + 1]) << 4 | HexDigitValue(text[i + 2]));
      // Elsewhere "+" stands for itself; as a query component "a+b%2B" decodes to "a b+".
      i += 3;
    } else if (c == '+' && mode == Encoding::kQueryComponent) {
      out += ' ';
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string QuoteForError(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    auto [rune, size] = unicode::DecodeRune(text);
    auto c = static_cast<unsigned char>(text[0]);
    // A genuine U+FFFD has size 3 and is copied as text; only an undecodable byte counts as
    // invalid.
    bool invalid = rune == unicode::kRuneError && size == 1 && c >= 0x80;
    if (invalid || rune < 0x20 || rune == 0x7f) {
      switch (rune) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        // Prints the source byte, not the rune: an invalid 0xFF has the rune U+FFFD but comes out
        // as \xff.
        default:
          out += "\\x";
          out += "0123456789abcdef"[c >> 4];
          out += "0123456789abcdef"[c & 15];
      }
    } else if (rune == '"' || rune == '\\') {
      out += '\\';
      out += static_cast<char>(rune);
    } else {
      out.append(text.substr(0, size));
    }
    text.remove_prefix(size);
  }
  return out + "\"";
}

}  // namespace qz::url
