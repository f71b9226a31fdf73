/*
 * Answers whether the configured client version is newer than the built-in one, by comparing
 * dotted version texts. CompareVersions splits both texts at the dots and walks the parts from the
 * left, and the first unequal pair decides. The handler only reads settings, and turns the sign of
 * that comparison into the reply's flag, notes and download source.
 */
#include "qzd/api/update_check.h"

#include <algorithm>
#include <vector>

#include "qz/json/writer.h"
#include "qz/protocol/update_response.h"
#include "qzd/api/handlers.h"

namespace qz::qzd::api {
namespace {

std::vector<std::string_view> parts(std::string_view v) {
  std::vector<std::string_view> out;
  while (true) {
    size_t dot = v.find('.');
    out.push_back(v.substr(0, dot));
    if (dot == std::string_view::npos) break;
    v.remove_prefix(dot + 1);
  }
  return out;
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int comparePart(std::string_view a, std::string_view b) {
  if (allDigits(a) && allDigits(b)) {
    // An all-zero part has no other digit, so the min cuts it to empty instead of passing npos:
    // "0" and "00" come out equal.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    // Without leading zeros the longer number is the larger, so "10" beats "9" with no conversion
    // that could overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  }
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  auto pa = parts(a), pb = parts(b);
  size_t n = std::max(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    std::string_view x = i < pa.size() ? pa[i] : "0";
    std::string_view y = i < pb.size() ? pb[i] : "0";
    if (int c = comparePart(x, y); c != 0) return c;
  }
  return 0;
}

// The client version this server compares against.
constexpr char kClientVersion[] = "0.3";

Result<Response> HandleUpdateCheck(ReadContext& ctx, const Request&, const RequestPath&) {
  const Settings& s = ctx.settings;
  bool available = !s.updateVersion.empty() && CompareVersions(s.updateVersion, kClientVersion) > 0;
  protocol::UpdateResponse reply;
  reply.Available = available ? "1" : "0";
  // A configured version that is not newer is still named: "0.2" gives Available "0" with Version
  // "0.2".
  reply.Version = s.updateVersion.empty() ? kClientVersion : s.updateVersion;
  reply.Relnotes = available ? "qz " + s.updateVersion + " is available." : std::string();
  reply.Sources.emplace();
  if (available) reply.Sources->push_back(protocol::UpdateSource{"qzd", s.updateURL});
  return Response{200, json::Encode(reply)};
}

}  // namespace qz::qzd::api
