/*
 * Uses an endpoint's path pattern in both directions: Target fills its "{name}" segments to build
 * a request target, and MatchPath compares given segments with it and reports where the named ones
 * stand.
 */
#include "qz/protocol/endpoints.h"

namespace qz::protocol {
namespace {

// The name of a pattern segment "{name}"; none for a literal one.
std::optional<std::string_view> placeholderName(std::string_view pattern) {
  if (pattern.size() < 2 || !pattern.starts_with('{') || !pattern.ends_with('}')) return std::nullopt;
  return pattern.substr(1, pattern.size() - 2);
}

}  // namespace

std::string Target(const Endpoint& endpoint, std::span<const std::string_view> segments,
                   std::initializer_list<std::string_view> queryValues) {
  std::string out;
  auto next = segments.begin();
  std::string_view path = endpoint.path;
  // With the path "/a/{x}/b" and the segment "7", one pass appends "/a/" and "7" and leaves "/b"
  // for the append after the loop.
  for (size_t at = path.find('{'); at != std::string_view::npos; at = path.find('{')) {
    out.append(path.substr(0, at));
    if (next != segments.end()) out.append(*next++);
    path.remove_prefix(path.find('}', at) + 1);
  }
  out.append(path);
  char separator = '?';
  auto name = endpoint.query.begin();
  // Names and values pair by position; a name without a value is left out.
  for (std::string_view value : queryValues) {
    if (name == endpoint.query.end()) break;
    out.append(1, separator).append(*name++).append("=").append(value);
    separator = '&';
  }
  return out;
}

std::optional<std::vector<NamedSegment>> MatchPath(const Endpoint& endpoint, std::span<const std::string> segments) {
  std::vector<NamedSegment> named;
  std::string_view rest = endpoint.path.substr(1);  // after the leading "/"
  size_t i = 0;
  for (;; ++i) {
    size_t slash = rest.find('/');
    std::string_view pattern = rest.substr(0, slash);
    if (i == segments.size()) return std::nullopt;
    if (auto name = placeholderName(pattern)) {
      named.push_back({*name, i});
    } else if (pattern != segments[i]) {
      return std::nullopt;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // The loop breaks with i on the last pattern segment, so a pattern of three ends at 2 and needs
  // exactly three segments.
  if (i + 1 != segments.size()) return std::nullopt;
  return named;
}

}  // namespace qz::protocol
