/*
 * Splits a raw path at its slashes, decodes each piece, and later finds a piece by the name its
 * route gave it. One bad escape fails the entire path.
 */
#include "qzd/api/path.h"

#include "qz/ascii.h"

namespace qz::qzd::api {

Result<std::string> PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A digit beyond the end counts as -1, so a trailing "%4" fails without reading past the text.
    int high = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) return Fail("invalid URL escape in the request path");
    // "%41" gives 4 * 16 + 1 = 65, "A".
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

Result<std::vector<std::string>> PathSegments(std::string_view rawPath) {
  std::vector<std::string> segments;
  if (rawPath.starts_with('/')) rawPath.remove_prefix(1);
  while (true) {
    size_t slash = rawPath.find('/');
    // Without a further slash, substr(0, npos) takes all that remains; an empty path thus gives
    // one empty segment.
    QZ_ASSIGN_OR_RETURN(std::string segment, PercentDecode(rawPath.substr(0, slash)));
    segments.push_back(std::move(segment));
    if (slash == std::string_view::npos) break;
    rawPath.remove_prefix(slash + 1);
  }
  return segments;
}

const std::string& RequestPath::Segment(std::string_view name) const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::string kNone;
  for (const protocol::NamedSegment& named : named_)
    if (named.name == name) return segments_[named.index];
  return kNone;
}

}  // namespace qz::qzd::api
