#include "qz/client/signin/server_url.h"

#include "qz/unicode/case_mapping.h"
#include "qz/url/escape.h"
#include "qz/url/parsed_url.h"

namespace qz::client::signin {
namespace {

// Writes the URL back with the port, if any, after everything else: the
// base URLs of accounts have no path, so it lands right after the host.
std::string withPort(const url::ParsedURL& u, const std::string& port) {
  std::string out = u.String();
  if (!port.empty()) out += ":" + port;
  return out;
}

}  // namespace

bool validateNewHost(std::string_view host) {
  std::string escaped = url::Escape(host, url::Encoding::kHost);
  // As the host part of an otherwise empty URL it is written after "//";
  // every leading "/" goes, as the URL writer's own slashes would.
  size_t start = escaped.find_first_not_of('/');
  std::string_view written = start == std::string::npos ? std::string_view() : std::string_view(escaped).substr(start);
  return written == host;
}

std::string TransformServerURLWithNewHost(std::string_view serverURL, std::string_view newHost) {
  if (newHost.empty() || !validateNewHost(newHost)) return std::string(serverURL);
  std::string lower = unicode::ToLower(serverURL);
  auto u = url::ParseURL(lower);
  if (!u) return lower;
  auto target = url::ParseURL("https://" + std::string(newHost));
  if (!target) return lower;
  u->Host = target->Hostname();
  return withPort(*u, target->Port());
}

std::string TransformServerURLWithNewDomain(std::string_view serverURL, std::string_view newDomain) {
  if (newDomain.empty()) return std::string(serverURL);
  std::string lower = unicode::ToLower(serverURL);
  auto u = url::ParseURL(lower);
  if (!u) return lower;
  std::string port = u->Port();
  std::string host = u->Hostname();
  size_t dot = host.find('.');
  u->Host = std::string(newDomain) + (dot == std::string::npos ? "" : host.substr(dot));
  return withPort(*u, port);
}

}  // namespace qz::client::signin
