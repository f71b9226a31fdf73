// The plain JSON form of a session, the content that a session file holds
// once decrypted.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/json/time.h"
#include "qz/json/writer.h"

namespace qz::server::model {

class QzSession;

struct SessionFile {
  std::string RawURL;
  std::string UUID;
  std::string EncodedKey;  // the session key, base64url without padding
  std::string EncodedMUK;  // the master unlock key, base64url without padding
  json::Time TimeCreated;
  int64_t InitialRequestID = 0;

  // Members rawUrl, uuid, encodedKey, encodedMuk, timeCreated, initialRequestId.
  void WriteJson(json::Writer& w) const;
  static Result<SessionFile> FromJson(const nlohmann::json& j);

  // Decodes "encodedKey", then "encodedMuk"; the first decoding error is
  // returned and no session.
  Result<QzSession> ToQzSession() const;
};

}  // namespace qz::server::model
