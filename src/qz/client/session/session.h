// A signed-in session: which server, which session, the session key agreed
// at sign-in, the master unlock key, and what numbers the requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/client/session/session_enc_data.h"
#include "qz/client/session/session_file.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/time.h"
#include "qz/secret_bytes.h"

namespace qz::client::session {

class QzSession {
 public:
  QzSession() = default;
  // A session with a known creation time and start of request numbering:
  // one restored from its file, or one a test pins down.
  QzSession(std::string rawURL, std::string uuid, SecretBytes rawKey, SecretBytes muk,
            json::Time timeCreated, int64_t initialRequestID);

  std::string RawURL;  // the account server's base URL text
  std::string UUID;    // the session ID the server issued
  SecretBytes RawKey;  // the session key from the SRP exchange
  SecretBytes MUK;     // the master unlock key; empty until sign-in derives it

  const json::Time& TimeCreated() const { return timeCreated_; }
  int64_t InitialRequestID() const { return initialRequestID_; }

  // The ID of a request sent now: the initial ID plus the whole milliseconds
  // since the session was created. Requests in one millisecond share an ID.
  std::string NextRequestID() const;
  // The same for a request sent at `now`.
  std::string NextRequestIDAt(const json::Time& now) const;

  // The key of request and reply bodies: the session UUID as key ID and the
  // session key as key bytes. Made afresh on each call.
  crypto::SymmetricKey EncryptionKey() const;

  SessionFile ToSessionFile() const;

  // The session file's content: the SessionFile JSON encrypted under the
  // key, with the given last-use time.
  Result<EncSessionData> Seal(const crypto::SymmetricKey& key, const json::Time& accessed) const;
  // Seal under a given nonce; for known-answer tests only.
  Result<EncSessionData> SealWithNonce(const crypto::SymmetricKey& key, const json::Time& accessed,
                                       std::string_view nonce) const;

  // Writes the session file (accessed now) to the path with permissions
  // 0600, replacing any file there. Nothing is written if encryption fails.
  Status SaveToFile(const crypto::SymmetricKey& key, const std::string& path) const;

 private:
  json::Time timeCreated_;
  int64_t initialRequestID_ = 0;
};

// A new session created now, with a random start of request numbering in
// 0 .. 4294967294.
QzSession NewQzSession(std::string rawURL, std::string uuid, SecretBytes rawKey, SecretBytes muk);

}  // namespace qz::client::session
