#include "qzd/http/request_log.h"

#include <cstdio>
#include <ctime>
#include <span>
#include <vector>

#include "qz/json/writer.h"
#include "qz/protocol/endpoints.h"
#include "qzd/api/path.h"

namespace qz::qzd::http {
namespace {

std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) c = '?';
  return out;
}

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> segments;
  while (true) {
    size_t slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    path.remove_prefix(slash + 1);
  }
}

// The sign-in endpoints whose paths name the account or the device: the
// lookup (e-mail address, key format and ID, device) and the device's
// re-authorisation. Together they are all that a sign-in needs before the
// password, so they stay out of the log.
constexpr const protocol::Endpoint* kNamingEndpoints[] = {&protocol::kLookup, &protocol::kLookupForUser,
                                                          &protocol::kReauthorize};

// The segments as the API reads them, each percent-decoded on its own; a
// segment that does not decode stays as it came (the API refuses it).
std::vector<std::string> decoded(const std::vector<std::string_view>& segments) {
  std::vector<std::string> out;
  for (std::string_view segment : segments) {
    auto text = api::PercentDecode(segment);
    out.push_back(text ? std::move(*text) : std::string(segment));
  }
  return out;
}

// Whether the path's segment i fills a named segment of a naming endpoint,
// matched against the decoded segments as the API routes them (whatever
// the method, so that a lookup sent with another one is masked too).
std::vector<bool> namingSegments(const std::vector<std::string>& segments) {
  std::vector<bool> naming(segments.size(), false);
  // A target starting with "/" has an empty first segment; the routes'
  // segments follow it, as the API strips it too.
  size_t first = !segments.empty() && segments[0].empty() ? 1 : 0;
  std::span<const std::string> routed(segments.begin() + first, segments.end());
  for (const protocol::Endpoint* endpoint : kNamingEndpoints) {
    auto named = protocol::MatchPath(*endpoint, routed);
    if (!named) continue;
    for (const protocol::NamedSegment& segment : *named) naming[first + segment.index] = true;
  }
  return naming;
}

std::string timeStamp(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return stamp;
}

}  // namespace

std::string LoggedPath(std::string_view target) {
  auto raw = split(target.substr(0, target.find_first_of("?#")));
  auto segments = decoded(raw);
  std::vector<bool> naming = namingSegments(segments);
  std::string path;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (i > 0) path += '/';
    // Anything like an e-mail address, escaped or not, is masked wherever it is.
    bool names = naming[i] || segments[i].find('@') != std::string::npos || raw[i].find("%40") != std::string::npos;
    path += names ? std::string("*") : printable(raw[i]);
  }
  return path;
}

Result<LogFormat> ParseLogFormat(std::string_view text) {
  if (text == "text") return LogFormat::kText;
  if (text == "json") return LogFormat::kJSON;
  return Fail("--log-format must be text or json");
}

std::string RequestLogLines(std::chrono::system_clock::time_point when, const ServedRequest& r, LogFormat format) {
  const std::string stamp = timeStamp(when);
  long long us = r.duration.count() < 0 ? 0 : static_cast<long long>(r.duration.count());
  char duration[32];
  std::snprintf(duration, sizeof duration, "%lld.%03lld", us / 1000, us % 1000);
  // The client address comes from the socket or a checked X-Forwarded-For
  // entry; printable() still keeps it to one word.
  const std::string client = r.client.empty() ? "-" : printable(r.client);
  const std::string method = r.method.empty() ? "-" : printable(r.method);
  const std::string path = r.target.empty() ? "-" : LoggedPath(r.target);
  const std::string failure = r.notes ? printable(r.notes->signinFailure) : "";
  if (format == LogFormat::kText) {
    std::string lines =
        stamp + " " + client + " " + method + " " + path + " " + std::to_string(r.status) + " " + duration + "ms\n";
    if (!failure.empty()) lines += stamp + " failed sign-in from " + client + ": " + failure + "\n";
    return lines;
  }
  const char* level = r.status >= 500 ? "error" : !failure.empty() ? "warning" : "info";
  const std::string route = r.notes && !r.notes->route.empty() ? std::string(r.notes->route) : "-";
  std::string line = "{\"time\":" + json::Quote(stamp) + ",\"level\":\"" + level + "\",\"client\":" +
                     json::Quote(client) + ",\"method\":" + json::Quote(method) + ",\"route\":" + json::Quote(route) +
                     ",\"path\":" + json::Quote(path) + ",\"status\":" + std::to_string(r.status) +
                     ",\"duration_ms\":" + duration;
  if (r.notes && !r.notes->accountUUID.empty()) line += ",\"account\":" + json::Quote(printable(r.notes->accountUUID));
  if (!failure.empty()) line += ",\"signin_failure\":" + json::Quote(failure);
  return line + "}\n";
}

std::string MessageLogLine(std::chrono::system_clock::time_point when, std::string_view level, std::string_view text,
                           LogFormat format) {
  // A message is one line, whatever it quotes.
  std::string message(text);
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  if (format == LogFormat::kText) return "qzd: " + message + "\n";
  return "{\"time\":" + json::Quote(timeStamp(when)) + ",\"level\":" + json::Quote(level) +
         ",\"message\":" + json::Quote(message) + "}\n";
}

}  // namespace qz::qzd::http
