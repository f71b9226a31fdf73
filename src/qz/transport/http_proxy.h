// Proxy selection from the environment, as command-line tools do it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/transport/http_url.h"

namespace qz::transport {

struct ProxySettings {
  std::string httpProxy = {};   // for http:// URLs
  std::string httpsProxy = {};  // for https:// URLs
  std::string noProxy = {};     // hosts reached directly

  // http_proxy (lower case only: HTTP_PROXY can be set by a CGI request's
  // "Proxy:" header), https_proxy or HTTPS_PROXY, no_proxy or NO_PROXY.
  static ProxySettings FromEnvironment();
};

struct ProxyAddress {
  std::string host;  // IPv6 literals without brackets
  uint16_t port = 0;
  // "Basic ..." when the proxy URL carries user information.
  std::optional<std::string> authorization;
};

// Accepts "host:port", "http://host:port" and "http://user:pass@host:port";
// the port defaults to 80. Errors never repeat the credentials.
Result<ProxyAddress> ParseProxyURL(std::string_view text);

// Whether a comma-separated no_proxy list exempts this host and port:
// "*" matches all; an entry matches the host exactly or as a domain suffix,
// with or without a leading dot; an entry with a port matches that port only.
// IP literals match entries equal to them (no suffix matching on addresses).
bool NoProxyMatches(std::string_view noProxy, std::string_view host, uint16_t port);

// The proxy to use for this URL, or none for a direct connection.
Result<std::optional<ProxyAddress>> ProxyFor(const ProxySettings& settings, const HTTPURL& url);

}  // namespace qz::transport
