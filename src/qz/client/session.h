// A signed-in session: which server, which session, the session key agreed
// at sign-in, the master unlock key, and what numbers the requests; and
// the two forms a session file holds it in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/json/time.h"
#include "qz/secret_bytes.h"

namespace qz::client {

class QzSession;

// The plain JSON form of a session, the content that a session file holds
// once decrypted.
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

  static constexpr auto kJSON = json::Record<SessionFile>(
      "SessionFile",
      json::Member("rawUrl", &SessionFile::RawURL),
      json::Member("uuid", &SessionFile::UUID),
      json::Member("encodedKey", &SessionFile::EncodedKey),
      json::Member("encodedMuk", &SessionFile::EncodedMUK),
      json::Member("timeCreated", &SessionFile::TimeCreated),
      json::Member("initialRequestId", &SessionFile::InitialRequestID));
};

// The content of a session file: the encrypted SessionFile envelope and
// when the session was last used.
struct EncSessionData : crypto::jwk::JwkMessage {
  // The zero time when the file has no "accessed" member.
  json::Time Accessed;

  static constexpr auto kJSON = json::Record<EncSessionData>(
      "EncSessionData",
      json::Base<crypto::jwk::JwkMessage>(),
      json::Member("accessed", &EncSessionData::Accessed));
};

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

  // The ID of a request sent at `now`: the initial ID plus the whole
  // milliseconds since the session was created. Requests in one
  // millisecond share an ID.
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

  // Writes the session file (last used `now`) to the path with permissions
  // 0600, replacing any file there. Nothing is written if encryption fails.
  Status SaveToFile(const crypto::SymmetricKey& key, const std::string& path, const json::Time& now) const;

 private:
  json::Time timeCreated_;
  int64_t initialRequestID_ = 0;
};

// The key of the bodies of the session `sessionID` whose SRP key is
// `srpKey`: the session ID as key ID and the SRP key as key bytes. The
// last steps of sign-in seal their bodies with it before the session
// exists.
crypto::SymmetricKey SigninRequestKey(std::string_view sessionID, std::string_view srpKey);

// A new session created `now`, with a random start of request numbering in
// 0 .. 4294967294.
QzSession NewQzSession(std::string rawURL, std::string uuid, SecretBytes rawKey, SecretBytes muk,
                       const json::Time& now);

}  // namespace qz::client
