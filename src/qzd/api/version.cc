/*
 * Orders two dotted version texts part by part, stopping at the first difference. The parts are
 * views into the caller's texts, so nothing is copied.
 */
#include "qzd/api/version.h"

#include <algorithm>
#include <vector>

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
  // An empty part is not a number, so it is compared as text: "1." ranks below "1", since "" sorts
  // before the filled-in "0".
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int comparePart(std::string_view a, std::string_view b) {
  if (allDigits(a) && allDigits(b)) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  }
  // Numbers of equal length sort as text just as they do by value.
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

}  // namespace qz::qzd::api
