#include "qz/protocol/endpoints.h"

namespace qz::protocol {
namespace {

constexpr std::string_view kPlaceholder = "{}";

}  // namespace

std::string Target(const Endpoint& endpoint, std::span<const std::string_view> segments,
                   std::initializer_list<std::string_view> queryValues) {
  std::string out;
  auto next = segments.begin();
  std::string_view path = endpoint.path;
  for (size_t at = path.find(kPlaceholder); at != std::string_view::npos; at = path.find(kPlaceholder)) {
    out.append(path.substr(0, at));
    if (next != segments.end()) out.append(*next++);
    path.remove_prefix(at + kPlaceholder.size());
  }
  out.append(path);
  char separator = '?';
  auto name = endpoint.query.begin();
  for (std::string_view value : queryValues) {
    if (name == endpoint.query.end()) break;
    out.append(1, separator).append(*name++).append("=").append(value);
    separator = '&';
  }
  return out;
}

bool Matches(const Endpoint& endpoint, std::string_view method, std::span<const std::string> segments) {
  if (method != endpoint.method) return false;
  std::string_view rest = endpoint.path.substr(1);  // after the leading "/"
  size_t i = 0;
  for (;; ++i) {
    size_t slash = rest.find('/');
    std::string_view pattern = rest.substr(0, slash);
    if (i == segments.size() || (pattern != kPlaceholder && pattern != segments[i])) return false;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return i + 1 == segments.size();
}

}  // namespace qz::protocol
