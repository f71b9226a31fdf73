// Request paths: percent-decoding, splitting into segments, and the
// segments that a route's pattern names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qz/protocol/endpoints.h"

namespace qz::qzd::api {

// Decodes every "%XX" (two hexadecimal digits); a "%" not followed by two
// hexadecimal digits is an error. "+" stays "+", as in a URL path.
Result<std::string> PercentDecode(std::string_view text);

// The segments of a raw path, each percent-decoded on its own, so that an
// escaped "/" inside a segment (an e-mail address) stays in its segment.
// "/a/b/" gives "a", "b" and an empty last segment.
Result<std::vector<std::string>> PathSegments(std::string_view rawPath);

// A request's path as its route matched it: the decoded segments that the
// route's pattern names, asked for by name ("vault" for "{vault}").
class RequestPath {
 public:
  RequestPath() = default;
  RequestPath(std::vector<std::string> segments, std::vector<protocol::NamedSegment> named)
      : segments_(std::move(segments)), named_(std::move(named)) {}

  // The segment named `name`; empty when the pattern names none so (a
  // handler asks only for the names of its own route).
  const std::string& Segment(std::string_view name) const;

 private:
  std::vector<std::string> segments_;
  std::vector<protocol::NamedSegment> named_;
};

}  // namespace qz::qzd::api
