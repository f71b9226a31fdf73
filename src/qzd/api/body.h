// Reading request bodies into records; anything malformed is a 400 refusal.
#pragma once

#include <string_view>

#include "qz/json/reader.h"
#include "qzd/api/error_reply.h"

namespace qz::qzd::api {

// No request nests more than a few levels; deeper JSON is refused before
// it is parsed, since the parser's time and memory grow with the depth.
inline constexpr int kMaxBodyDepth = 32;

// `refusal` is the message of the 400 that a malformed body gets; some
// endpoints name what they expected.
template <json::Readable T>
Result<T> DecodeBody(std::string_view text, std::string_view refusal = "Malformed request body.") {
  if (!json::NestingWithin(text, kMaxBodyDepth)) return BadRequest(refusal);
  auto value = json::Decode<T>(text);
  if (!value) return BadRequest(refusal);
  return std::move(*value);
}

}  // namespace qz::qzd::api
