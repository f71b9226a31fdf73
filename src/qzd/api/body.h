// Reading request bodies into records; anything malformed is a 400 refusal.
#pragma once

#include <string_view>

#include "qz/json/reader.h"
#include "qzd/api/error_reply.h"

namespace qz::qzd::api {

template <json::Readable T>
Result<T> DecodeBody(std::string_view text) {
  auto value = json::Decode<T>(text);
  if (!value) return BadRequest("Malformed request body.");
  return std::move(*value);
}

}  // namespace qz::qzd::api
