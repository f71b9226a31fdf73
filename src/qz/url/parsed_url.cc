/*
 * Splits URL text into a ParsedURL and writes it back. ParseURL cuts off the fragment, then
 * parseWithoutFragment peels scheme, query and authority from the rest in that order, and what is
 * left becomes the path. Path and Fragment are stored decoded, with the typed form kept beside
 * them only when the default escaping would not reproduce it. The writing methods pick between the
 * two forms, and failures are wrapped with the input after its password is masked.
 */
#include "qz/url/parsed_url.h"

#include <algorithm>

#include "qz/url/escape.h"

namespace qz::url {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool containsControlByte(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Without the cast, non-ASCII bytes could be negative chars and would count as control bytes.
    auto b = static_cast<unsigned char>(c);
    return b < ' ' || b == 0x7f;
  });
}

std::string toLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Both views point into the text given to splitScheme, which must outlive them.
struct SchemeSplit {
  std::string_view scheme;
  std::string_view rest;
};

// A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
// Anything else before a ":" means the text has no scheme.
Result<SchemeSplit> splitScheme(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (isAlpha(c)) continue;
    if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      // Text such as "9a:b" is handed on whole, and parseWithoutFragment then rejects it for the
      // colon in its first segment.
      if (i == 0) return SchemeSplit{{}, text};
      continue;
    }
    if (c == ':') {
      if (i == 0) return Fail("missing protocol scheme");
      return SchemeSplit{text.substr(0, i), text.substr(i + 1)};
    }
    return SchemeSplit{{}, text};
  }
  return SchemeSplit{{}, text};
}

// "" or ":" followed by digits only.
bool validOptionalPort(std::string_view port) {
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  // A lone ":" passes, because there is nothing after it to test.
  return std::all_of(port.begin() + 1, port.end(), isDigit);
}

Result<std::string> parseHost(std::string_view host) {
  if (host.starts_with('[')) {
    size_t close = host.rfind(']');
    if (close == std::string_view::npos) return Fail("missing ']' in host");
    std::string_view colonPort = host.substr(close + 1);
    if (!validOptionalPort(colonPort))
      return Fail("invalid port " + QuoteForError(colonPort) + " after host");
    // "%25" starts an IPv6 zone, which may escape more than a host may.
    size_t zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      // Each piece has its own rules: "[fe80::1%25en0]:80" is decoded as "[fe80::1", "%25en0" and
      // "]:80", which join to "[fe80::1%en0]:80".
      QZ_ASSIGN_OR_RETURN(std::string before, Unescape(host.substr(0, zone), Encoding::kHost));
      QZ_ASSIGN_OR_RETURN(std::string inZone,
                          Unescape(host.substr(zone, close - zone), Encoding::kZone));
      QZ_ASSIGN_OR_RETURN(std::string after, Unescape(host.substr(close), Encoding::kHost));
      return before + inZone + after;
    }
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view colonPort = host.substr(colon);
    if (!validOptionalPort(colonPort))
      return Fail("invalid port " + QuoteForError(colonPort) + " after host");
  }
  return Unescape(host, Encoding::kHost);
}

// Works on text that is still escaped, so "%" is allowed here and the escapes themselves are
// checked by Unescape afterwards.
bool validUserinfo(std::string_view s) {
  for (char c : s) {
    if (isAlpha(c) || isDigit(c)) continue;
    switch (c) {
      case '-': case '.': case '_': case ':': case '~': case '!': case '$': case '&': case '\'':
      case '(': case ')': case '*': case '+': case ',': case ';': case '=': case '%': case '@':
        continue;
      default:
        return false;
    }
  }
  return true;
}

// Fills u as it goes, so after an error u may be half set; the caller drops it in that case.
Status parseAuthority(std::string_view authority, ParsedURL& u) {
  // The last "@" ends the user information, so "a@b@host" has the user "a@b" and the host "host".
  size_t at = authority.rfind('@');
  std::string_view hostPart = at == std::string_view::npos ? authority : authority.substr(at + 1);
  QZ_ASSIGN_OR_RETURN(u.Host, parseHost(hostPart));
  if (at == std::string_view::npos) return {};
  std::string_view userinfo = authority.substr(0, at);
  if (!validUserinfo(userinfo)) return Fail("net/url: invalid userinfo");
  Userinfo user;
  // The first colon separates the password, which may hold more of them: "u:p:q" gives "u" and
  // "p:q".
  size_t colon = userinfo.find(':');
  QZ_ASSIGN_OR_RETURN(user.Username, Unescape(userinfo.substr(0, colon), Encoding::kUserPassword));
  if (colon != std::string_view::npos) {
    QZ_ASSIGN_OR_RETURN(user.Password,
                        Unescape(userinfo.substr(colon + 1), Encoding::kUserPassword));
    // Keeps "user:@host" distinct from "user@host", as both leave Password empty.
    user.PasswordSet = true;
  }
  u.User = std::move(user);
  return {};
}

// Valid escaped text of the component: every byte either allowed as it
// stands or part of an escape.
bool validEncoded(std::string_view s, Encoding mode) {
  for (char ch : s) {
    switch (ch) {
      // These are accepted before ShouldEscape is asked, as it would refuse some of them, such as
      // "[". A "%" passes without a look at its digits, so callers must still run Unescape.
      case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',':
      case ';': case '=': case ':': case '@': case '[': case ']': case '%':
        continue;
      default:
        if (ShouldEscape(static_cast<unsigned char>(ch), mode)) return false;
    }
  }
  return true;
}

Status setPath(std::string_view raw, ParsedURL& u) {
  // "/a%20b" decodes to "/a b" and escapes back to the same text, so RawPath stays empty. "/a%2Fb"
  // decodes to "/a/b", which would lose the escaped slash, so RawPath keeps it.
  QZ_ASSIGN_OR_RETURN(u.Path, Unescape(raw, Encoding::kPath));
  // Keep the typed form only where it differs from the default escaping.
  u.RawPath = Escape(u.Path, Encoding::kPath) == raw ? "" : std::string(raw);
  return {};
}

Status setFragment(std::string_view raw, ParsedURL& u) {
  QZ_ASSIGN_OR_RETURN(u.Fragment, Unescape(raw, Encoding::kFragment));
  u.RawFragment = Escape(u.Fragment, Encoding::kFragment) == raw ? "" : std::string(raw);
  return {};
}

Result<ParsedURL> parseWithoutFragment(std::string_view text) {
  if (containsControlByte(text)) return Fail("net/url: invalid control character in URL");
  ParsedURL u;
  if (text == "*") {
    u.Path = "*";
    return u;
  }
  QZ_ASSIGN_OR_RETURN(SchemeSplit split, splitScheme(text));
  u.Scheme = toLower(split.scheme);
  std::string_view rest = split.rest;

  if (rest.ends_with('?') && std::count(rest.begin(), rest.end(), '?') == 1) {
    u.ForceQuery = true;
    rest.remove_suffix(1);
  } else if (size_t q = rest.find('?'); q != std::string_view::npos) {
    u.RawQuery = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }

  if (!rest.starts_with('/')) {
    if (!u.Scheme.empty()) {
      // "mailto:x" and the like: a rootless path is opaque.
      u.Opaque = std::string(rest);
      return u;
    }
    // A relative reference's first segment cannot hold ":" (it would read
    // as a scheme).
    if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos)
      return Fail("first path segment in URL cannot contain colon");
  }

  if ((!u.Scheme.empty() || !rest.starts_with("///")) && rest.starts_with("//")) {
    std::string_view authority = rest.substr(2);
    rest = {};
    if (size_t slash = authority.find('/'); slash != std::string_view::npos) {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    QZ_RETURN_IF_ERROR(parseAuthority(authority, u));
  } else if (!u.Scheme.empty() && rest.starts_with('/')) {
    u.OmitHost = true;
  }
  QZ_RETURN_IF_ERROR(setPath(rest, u));
  return u;
}

// The text for an error message, with any password replaced.
std::string maskPassword(std::string_view text) {
  // Searches the raw text, since it is called when parsing has failed and there may be no usable
  // parts.
  size_t start = text.find("://");
  if (start == std::string_view::npos) return std::string(text);
  start += 3;
  size_t end = text.find_first_of("/?#", start);
  std::string_view authority = text.substr(start, end == std::string_view::npos ? end : end - start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(text);
  size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(text);
  std::string out(text);
  out.replace(start + colon + 1, at - colon - 1, "xxxxx");
  return out;
}

std::unexpected<Error> parseError(std::string_view text, const Error& cause) {
  return Fail("parse " + QuoteForError(maskPassword(text)) + ": " + cause.Message());
}

}  // namespace

std::string Userinfo::String() const {
  std::string s = Escape(Username, Encoding::kUserPassword);
  if (PasswordSet) s += ":" + Escape(Password, Encoding::kUserPassword);
  return s;
}

Result<ParsedURL> ParseURL(std::string_view text) {
  // The fragment goes first because it may hold "?", "/" and ":" as plain text: "/a#b?c" has no
  // query.
  size_t hash = text.find('#');
  std::string_view beforeFragment = text.substr(0, hash);
  auto u = parseWithoutFragment(beforeFragment);
  if (!u) return parseError(beforeFragment, u.error());
  if (hash == std::string_view::npos) return u;
  if (auto ok = setFragment(text.substr(hash + 1), *u); !ok) return parseError(text, ok.error());
  return u;
}

std::string ParsedURL::String() const {
  std::string out;
  if (!Scheme.empty()) out += Scheme + ":";
  if (!Opaque.empty()) {
    out += Opaque;
  } else {
    if (!Scheme.empty() || !Host.empty() || User) {
      if (!(OmitHost && Host.empty() && !User)) {
        if (!Host.empty() || !Path.empty() || User) out += "//";
        if (User) out += User->String() + "@";
        if (!Host.empty()) out += Escape(Host, Encoding::kHost);
      }
    }
    std::string path = EscapedPath();
    // Path can be set without a leading slash; host "h" and path "a" would otherwise run together
    // as "//ha".
    if (!path.empty() && path[0] != '/' && !Host.empty()) out += '/';
    // A relative path whose first segment holds ":" would read as a scheme.
    if (out.empty() && path.substr(0, path.find('/')).find(':') != std::string::npos) out += "./";
    out += path;
  }
  if (ForceQuery || !RawQuery.empty()) out += "?" + RawQuery;
  if (!Fragment.empty()) out += "#" + EscapedFragment();
  return out;
}

namespace {

std::pair<std::string_view, std::string_view> splitHostPort(std::string_view hostPort) {
  std::string_view host = hostPort;
  std::string_view port;
  size_t colon = host.rfind(':');
  // The port test keeps IPv6 colons in the host: in "[::1]" the last colon is followed by "1]", so
  // nothing is cut. "[::1]:80" splits into "[::1]" and "80", and the brackets come off below.
  if (colon != std::string_view::npos && validOptionalPort(host.substr(colon))) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.size() >= 2 && host.starts_with('[') && host.ends_with(']'))
    host = host.substr(1, host.size() - 2);
  return {host, port};
}

}  // namespace

std::string ParsedURL::Hostname() const { return std::string(splitHostPort(Host).first); }

std::string ParsedURL::Port() const { return std::string(splitHostPort(Host).second); }

std::string ParsedURL::EscapedPath() const {
  if (!RawPath.empty() && validEncoded(RawPath, Encoding::kPath)) {
    auto decoded = Unescape(RawPath, Encoding::kPath);
    // The fields are public, so Path may have changed since parsing. A RawPath that no longer
    // decodes to it is ignored and Path is escaped afresh.
    if (decoded && *decoded == Path) return RawPath;
  }
  // Escape would turn this into "%2A", as "*" is not left bare in a path.
  if (Path == "*") return "*";
  return Escape(Path, Encoding::kPath);
}

std::string ParsedURL::EscapedFragment() const {
  if (!RawFragment.empty() && validEncoded(RawFragment, Encoding::kFragment)) {
    auto decoded = Unescape(RawFragment, Encoding::kFragment);
    if (decoded && *decoded == Fragment) return RawFragment;
  }
  return Escape(Fragment, Encoding::kFragment);
}

std::string ParsedURL::RequestURI() const {
  std::string result = Opaque;
  if (result.empty()) {
    result = EscapedPath();
    if (result.empty()) result = "/";
  } else if (result.starts_with("//")) {
    result = Scheme + ":" + result;
  }
  if (ForceQuery || !RawQuery.empty()) result += "?" + RawQuery;
  return result;
}

}  // namespace qz::url
