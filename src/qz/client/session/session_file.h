// The plain JSON form of a session, the content that a session file holds
// once decrypted.
#pragma once

#include <cstdint>
#include <string>

#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/json/time.h"

namespace qz::client::session {

class QzSession;

struct SessionFile {
  std::string RawURL;
  std::string UUID;
  std::string EncodedKey;  // the session key, base64url without padding
  std::string EncodedMUK;  // the master unlock key, base64url without padding
  json::Time TimeCreated;
  int64_t InitialRequestID = 0;

  // Decodes "encodedKey", then "encodedMuk"; the first decoding error is
  // returned and no session.
  Result<QzSession> ToQzSession() const;

  static constexpr auto kJson = json::Record<SessionFile>(
      "SessionFile",
      json::Member("rawUrl", &SessionFile::RawURL),
      json::Member("uuid", &SessionFile::UUID),
      json::Member("encodedKey", &SessionFile::EncodedKey),
      json::Member("encodedMuk", &SessionFile::EncodedMUK),
      json::Member("timeCreated", &SessionFile::TimeCreated),
      json::Member("initialRequestId", &SessionFile::InitialRequestID));
};

}  // namespace qz::client::session
