#include "qz/transport/http_url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "qz/transport/http_message.h"

namespace qz::transport {
namespace {

// Characters that may not appear anywhere in a URL we send: they would
// break the request line.
bool hasForbiddenChar(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c <= 0x20 || c == 0x7f;
  });
}

bool isRegNameChar(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '%' ||
         c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
         c == '+' || c == ',' || c == ';' || c == '=' || c >= 0x80;
}

}  // namespace

bool IsIPLiteral(std::string_view host) {
  std::string text(host);
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

std::string BracketHost(std::string_view host) {
  if (host.find(':') != std::string_view::npos) return "[" + std::string(host) + "]";
  return std::string(host);
}

bool ParsePort(std::string_view text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

std::string HTTPURL::HostHeader() const {
  uint16_t defaultPort = IsTLS() ? 443 : 80;
  std::string text = BracketHost(host);
  if (port != defaultPort) text += ":" + std::to_string(port);
  return text;
}

std::string HTTPURL::Authority() const { return BracketHost(host) + ":" + std::to_string(port); }

Result<HTTPURL> ParseHTTPURL(std::string_view url) {
  if (hasForbiddenChar(url)) return Fail("invalid URL: control character or space in URL");
  auto schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return Fail("invalid URL: missing scheme");
  HTTPURL result;
  std::string_view scheme = url.substr(0, schemeEnd);
  if (EqualsIgnoreCase(scheme, "http")) {
    result.scheme = "http";
  } else if (EqualsIgnoreCase(scheme, "https")) {
    result.scheme = "https";
  } else {
    return Fail("unsupported protocol scheme \"" + std::string(scheme.substr(0, 16)) + "\"");
  }

  std::string_view rest = url.substr(schemeEnd + 3);
  auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);
  if (authority.find('@') != std::string_view::npos)
    return Fail("invalid URL: user information is not supported");

  std::string_view portText;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return Fail("invalid URL: missing ']' in host");
    result.host = std::string(authority.substr(1, close - 1));
    unsigned char buffer[16];
    if (inet_pton(AF_INET6, result.host.c_str(), buffer) != 1)
      return Fail("invalid URL: bad IPv6 address");
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return Fail("invalid URL: unexpected text after host");
      portText = after.substr(1);
    }
  } else {
    auto colon = authority.find(':');
    result.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    if (!std::all_of(result.host.begin(), result.host.end(),
                     [](char c) { return isRegNameChar(static_cast<unsigned char>(c)); }))
      return Fail("invalid URL: invalid character in host name");
  }
  if (result.host.empty()) return Fail("invalid URL: missing host");

  result.port = result.IsTLS() ? 443 : 80;
  if (!portText.empty() && !ParsePort(portText, result.port))
    return Fail("invalid URL: invalid port \":" + std::string(portText.substr(0, 16)) + "\"");

  result.origin = std::string(url.substr(0, schemeEnd + 3 + authority.size()));
  tail = tail.substr(0, tail.find('#'));
  result.target = std::string(tail);
  if (result.target.empty() || result.target.front() != '/') result.target.insert(0, "/");
  return result;
}

std::string QuoteURLForError(std::string_view url) {
  std::string text(url);
  auto schemeEnd = text.find("://");
  if (schemeEnd != std::string::npos) {
    auto start = schemeEnd + 3;
    auto authorityEnd = text.find_first_of("/?#", start);
    auto at = text.rfind('@', authorityEnd == std::string::npos ? text.size() : authorityEnd);
    if (at != std::string::npos && at >= start) {
      auto colon = text.find(':', start);
      if (colon != std::string::npos && colon < at)
        text.replace(colon + 1, at - colon - 1, "xxxxx");
    }
  }
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

}  // namespace qz::transport
