// The parts of an http:// or https:// URL that the client needs to connect
// and to write the request line. Not a general URL type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::transport {

struct HTTPURL {
  std::string scheme;  // "http" or "https"
  std::string host;    // IPv6 literals without their brackets
  uint16_t port = 0;   // the explicit port, else the scheme's default
  std::string target;  // path and query as given, "/" when empty
  std::string origin;  // "scheme://authority" as written, for messages

  bool IsTLS() const { return scheme == "https"; }
  // The URL as written (without its fragment), for messages.
  std::string String() const { return origin + target; }
  // host[:port] for the Host header: brackets around IPv6, no default port.
  std::string HostHeader() const;
  // host:port always, for CONNECT and for messages.
  std::string Authority() const;
};

// Splits an absolute URL. User information is refused (credentials do not
// belong in request URLs); the fragment is dropped.
Result<HTTPURL> ParseHTTPURL(std::string_view url);

// Whether the text is an IPv4 or IPv6 address (IPv6 without brackets).
bool IsIPLiteral(std::string_view host);

// "[host]" for IPv6 literals, the host itself otherwise.
std::string BracketHost(std::string_view host);

// Parses a decimal port 1..65535.
bool ParsePort(std::string_view text, uint16_t& port);

// The URL with any password replaced, quoted for an error message.
std::string QuoteURLForError(std::string_view url);

}  // namespace qz::transport
