#include "qz/transport/http_proxy.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <vector>

#include "qz/ascii.h"
#include "qz/transport/http_message.h"

namespace qz::transport {
namespace {

std::string getEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string firstSetEnv(const char* lower, const char* upper) {
  std::string value = getEnv(lower);
  return value.empty() ? getEnv(upper) : value;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Percent-decodes user information; false on a broken escape.
bool percentDecode(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string base64Std(std::string_view bytes) {
  std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
  int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size()));
  return std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(length));
}

// Splits "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address.
bool splitHostPort(std::string_view text, std::string& host, std::optional<uint16_t>& port) {
  port.reset();
  std::string_view portText;
  bool hasPort = false;
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(text.substr(1, close - 1));
    std::string_view after = text.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      portText = after.substr(1);
      hasPort = true;
    }
  } else if (text.find(':') != text.rfind(':')) {
    host = std::string(text);  // a bare IPv6 address
  } else {
    auto colon = text.find(':');
    host = std::string(text.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = text.substr(colon + 1);
      hasPort = true;
    }
  }
  if (hasPort) {
    uint16_t value = 0;
    if (!ParsePort(portText, value)) return false;
    port = value;
  }
  return true;
}

}  // namespace

ProxySettings ProxySettings::FromEnvironment() {
  ProxySettings settings;
  settings.httpProxy = getEnv("http_proxy");
  settings.httpsProxy = firstSetEnv("https_proxy", "HTTPS_PROXY");
  settings.noProxy = firstSetEnv("no_proxy", "NO_PROXY");
  return settings;
}

Result<ProxyAddress> ParseProxyURL(std::string_view text) {
  text = trim(text);
  auto schemeEnd = text.find("://");
  if (schemeEnd != std::string_view::npos) {
    std::string_view scheme = text.substr(0, schemeEnd);
    if (!EqualsIgnoreCase(scheme, "http"))
      return Fail("proxy: unsupported proxy scheme \"" + std::string(scheme.substr(0, 16)) + "\"");
    text.remove_prefix(schemeEnd + 3);
  }
  // Only the authority matters; a trailing "/" is common in these settings.
  text = text.substr(0, text.find_first_of("/?#"));

  ProxyAddress proxy;
  auto at = text.rfind('@');
  if (at != std::string_view::npos) {
    std::string_view userInfo = text.substr(0, at);
    text.remove_prefix(at + 1);
    auto colon = userInfo.find(':');
    std::string user, password;
    if (!percentDecode(userInfo.substr(0, colon), user) ||
        (colon != std::string_view::npos && !percentDecode(userInfo.substr(colon + 1), password)))
      return Fail("proxy: invalid escape in proxy user information");
    proxy.authorization = "Basic " + base64Std(user + ":" + password);
  }

  std::optional<uint16_t> port;
  if (!splitHostPort(text, proxy.host, port) || proxy.host.empty())
    return Fail("proxy: invalid proxy address");
  std::string check = "http://" + BracketHost(proxy.host) + "/";
  if (!ParseHTTPURL(check)) return Fail("proxy: invalid proxy host");
  proxy.port = port.value_or(80);
  return proxy;
}

bool NoProxyMatches(std::string_view noProxy, std::string_view host, uint16_t port) {
  std::string name = ToLowerAscii(host);
  if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  if (!name.empty() && name.back() == '.') name.pop_back();
  bool isAddress = IsIPLiteral(name);

  while (!noProxy.empty()) {
    auto comma = noProxy.find(',');
    std::string_view entry = trim(noProxy.substr(0, comma));
    noProxy = comma == std::string_view::npos ? "" : noProxy.substr(comma + 1);
    if (entry == "*") return true;

    std::string entryHost;
    std::optional<uint16_t> entryPort;
    if (entry.empty() || !splitHostPort(entry, entryHost, entryPort)) continue;
    if (entryPort && *entryPort != port) continue;
    entryHost = ToLowerAscii(entryHost);
    if (!entryHost.empty() && entryHost.front() == '.') entryHost.erase(0, 1);
    if (!entryHost.empty() && entryHost.back() == '.') entryHost.pop_back();
    if (entryHost.empty()) continue;

    if (name == entryHost) return true;
    if (!isAddress && name.size() > entryHost.size() &&
        name.ends_with(entryHost) && name[name.size() - entryHost.size() - 1] == '.')
      return true;
  }
  return false;
}

Result<std::optional<ProxyAddress>> ProxyFor(const ProxySettings& settings, const HTTPURL& url) {
  const std::string& proxy = url.IsTLS() ? settings.httpsProxy : settings.httpProxy;
  if (trim(proxy).empty() || NoProxyMatches(settings.noProxy, url.host, url.port))
    return std::optional<ProxyAddress>();
  QZ_ASSIGN_OR_RETURN(auto address, ParseProxyURL(proxy));
  return std::optional<ProxyAddress>(std::move(address));
}

}  // namespace qz::transport
