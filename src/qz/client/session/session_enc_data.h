// The content of a session file: the encrypted SessionFile envelope and
// when the session was last used.
#pragma once

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/json/time.h"

namespace qz::client::session {

struct EncSessionData : crypto::jwk::JwkMessage {
  // The zero time when the file has no "accessed" member.
  json::Time Accessed;

  static constexpr auto kJson = json::Record<EncSessionData>(
      "EncSessionData",
      json::Base<crypto::jwk::JwkMessage>(),
      json::Member("accessed", &EncSessionData::Accessed));
};

}  // namespace qz::client::session
