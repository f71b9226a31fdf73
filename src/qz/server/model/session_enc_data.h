// The content of a session file: the encrypted SessionFile envelope and
// when the session was last used.
#pragma once

#include <nlohmann/json.hpp>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/error.h"
#include "qz/json/time.h"
#include "qz/json/writer.h"

namespace qz::server::model {

struct EncSessionData : crypto::jwk::JwkMessage {
  // The zero time when the file has no "accessed" member.
  json::Time Accessed;

  // Members kid, enc, cty, iv (when not empty), data, accessed.
  void WriteJson(json::Writer& w) const;
  static Result<EncSessionData> FromJson(const nlohmann::json& j);
};

}  // namespace qz::server::model
