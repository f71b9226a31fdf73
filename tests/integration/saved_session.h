// What a sign-in saved, read back as a later command reads it: the session
// file that the token opens, and the key sets that session fetches.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "integration/qzd_test_client.h"
#include "integration/signin_support.h"
#include "qz/client/api.h"
#include "qz/client/session.h"
#include "qz/client/session_store.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/key_set.h"
#include "qz/transport/http_client.h"

namespace qz::testing {

// The session saved in the user's session folder under the token.
inline Result<client::QzSession> SavedSession(const QzUser& user, const std::string& token) {
  QZ_ASSIGN_OR_RETURN(Bytes raw, base64::RawURLDecode(token));
  std::string hash = client::EncodedKeyHash(raw);
  QZ_ASSIGN_OR_RETURN(client::EncSessionData sealed,
                      json::Decode<client::EncSessionData>(ReadFile(user.SessionDir() + "/." + hash)));
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, crypto::NewSessionSymmetricKey(hash, raw).Decrypt(sealed));
  QZ_ASSIGN_OR_RETURN(client::SessionFile file, json::Decode<client::SessionFile>(plaintext));
  return file.ToQzSession();
}

// The ID of a request sent now, numbered on from the session's own request
// IDs as qz numbers them: qzd refuses IDs far below those it has seen.
inline uint64_t RequestIDNow(const client::QzSession& session) {
  return std::stoull(session.NextRequestIDAt(json::Time::Now()));
}

// The client's context for a saved session, as qz makes it: the HTTP client,
// the system's clock and a logger that writes nowhere.
class SessionAPI {
 public:
  explicit SessionAPI(client::QzSession session)
      : api_(client::Services{http_, client::SystemClock(), *logger_}, std::move(session)) {}
  SessionAPI(const SessionAPI&) = delete;
  SessionAPI& operator=(const SessionAPI&) = delete;

  client::API& operator*() { return api_; }
  client::API* operator->() { return &api_; }

 private:
  transport::HTTPClient http_;
  std::shared_ptr<log::QZLogger> logger_ = log::NewLogger(nullptr, log::LogFlags{});
  client::API api_;
};

// A sign-in that saves a wrong master unlock key still succeeds; only
// opening the account's primary key set with it shows the fault.
inline ::testing::AssertionResult SavedKeyOpensThePrimaryKeySet(const QzUser& user, const std::string& token) {
  auto session = SavedSession(user, token);
  if (!session) return ::testing::AssertionFailure() << "the saved session: " << session.error().Text();
  qzdtest::Client client(session->RawURL);
  qzdtest::Session s{session->UUID, Bytes(session->RawKey.View()), RequestIDNow(*session)};
  qzdtest::Reply reply = client.SessionRequest(s, "GET", "/api/v1/account/keysets");
  if (reply.status != 200) return ::testing::AssertionFailure() << "key sets: " << reply.status << " " << reply.body;
  auto keySets = json::Read<protocol::EncryptedKeySets>(s.Open(reply));
  if (!keySets) return ::testing::AssertionFailure() << "key sets: " << keySets.error().Text();
  const protocol::EncryptedKeySet* primary = keySets->EncryptedByMP();
  if (!primary) return ::testing::AssertionFailure() << "the account lists no primary key set";
  auto opened = primary->DecryptWithSymmetricKey(crypto::NewSymmetricKey(protocol::kEncryptedByMP, session->MUK));
  if (!opened) return ::testing::AssertionFailure() << "the saved master unlock key: " << opened.error().Text();
  if (opened->KID != primary->UUID)
    return ::testing::AssertionFailure() << "the primary key set opened to " << opened->KID << ", not " << primary->UUID;
  return ::testing::AssertionSuccess();
}

}  // namespace qz::testing
