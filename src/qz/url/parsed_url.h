// A URL split into its parts the way Go's net/url parses it: the account
// address and every endpoint text go through this one parser, so the client
// and the request MAC agree on the host, path and query of a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/url/query_values.h"

namespace qz::url {

struct Userinfo {
  std::string Username;
  std::string Password;
  bool PasswordSet = false;

  // The escaped "user[:password]" form.
  std::string String() const;
  bool operator==(const Userinfo&) const = default;
};

struct ParsedURL {
  std::string Scheme;  // lower case
  std::string Opaque;  // the rest after "scheme:" when it does not begin with "/"
  std::optional<Userinfo> User;
  std::string Host;  // host text with its ":port", as typed
  std::string Path;  // percent-escapes decoded
  std::string RawPath;  // the escaped path, when it differs from the default escaping
  bool OmitHost = false;    // "scheme:/path" without "//"
  bool ForceQuery = false;  // a "?" without query text
  std::string RawQuery;     // without the "?", not decoded
  std::string Fragment;     // decoded
  std::string RawFragment;  // the escaped fragment, when it differs from the default

  // The URL written back as text.
  std::string String() const;
  // The host without its port and without IPv6 brackets.
  std::string Hostname() const;
  // The port digits, or empty.
  std::string Port() const;
  // The path as sent: RawPath when it is a valid form of Path, else Path escaped.
  std::string EscapedPath() const;
  std::string EscapedFragment() const;
  // Path and query for a request line ("/" for an empty path).
  std::string RequestURI() const;
  bool IsAbs() const { return !Scheme.empty(); }
  // The query's key/value pairs; malformed pairs are skipped.
  QueryValues Query() const { return ParseQuery(RawQuery); }
};

// Parses an absolute URL or a relative reference. Errors read like
// `parse "https://a b": invalid character " " in host name`; a password in
// the text is masked in them.
Result<ParsedURL> ParseURL(std::string_view text);

}  // namespace qz::url
