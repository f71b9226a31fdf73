#include "qz/domain/registrable_domain.h"

#include <libpsl.h>

#include <algorithm>

#include "qz/unicode/case_mapping.h"

namespace qz::domain {
namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isScheme(std::string_view s) {
  if (s.empty() || !isLower(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return isLower(c) || isDigit(c) || c == '.' || c == '-'; });
}

// The host of a lower-cased address, as the header describes.
std::string_view hostOf(std::string_view address) {
  size_t separator = address.find("://");
  // Text before "://" is a scheme only when no host or path ends before it.
  if (separator != std::string_view::npos && address.substr(0, separator).find_first_of(":/?") == std::string_view::npos) {
    if (!isScheme(address.substr(0, separator))) return {};
    address.remove_prefix(separator + 3);
  }
  return address.substr(0, address.find_first_of(":/?"));
}

bool isIPv4Like(std::string_view host) {
  return std::all_of(host.begin(), host.end(), [](char c) { return isDigit(c) || c == '.'; });
}

}  // namespace

std::string RegistrableDomain(std::string_view address) {
  const std::string lower = unicode::ToLower(address);
  const std::string host(hostOf(lower));
  if (host.empty() || isIPv4Like(host)) return host;
  // libpsl's list is compiled into the library: no file is read.
  const char* registrable = psl_registrable_domain(psl_builtin(), host.c_str());
  return registrable ? std::string(registrable) : host;
}

}  // namespace qz::domain
