// What a sign-in saved, read back as a later command reads it: the session
// file that the token opens, and the key sets that session fetches.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "integration/qzd_test_client.h"
#include "integration/signin_support.h"
#include "qz/client/session/session.h"
#include "qz/client/session/session_enc_data.h"
#include "qz/client/session/session_file.h"
#include "qz/client/session/session_file_key.h"
#include "qz/protocol/key_set_list.h"

namespace qz::testing {

// The session saved in the user's session folder under the token.
inline Result<client::session::QzSession> SavedSession(const QzUser& user, const std::string& token) {
  QZ_ASSIGN_OR_RETURN(Bytes raw, base64::RawURLDecode(token));
  std::string hash = client::session::EncodedKeyHash(raw);
  QZ_ASSIGN_OR_RETURN(client::session::EncSessionData sealed,
                      json::Decode<client::session::EncSessionData>(ReadFile(user.SessionDir() + "/." + hash)));
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, crypto::NewSessionSymmetricKey(hash, raw).Decrypt(sealed));
  QZ_ASSIGN_OR_RETURN(client::session::SessionFile file, json::Decode<client::session::SessionFile>(plaintext));
  return file.ToQzSession();
}

// A sign-in that saves a wrong master unlock key still succeeds; only
// opening the account's primary key set with it shows the fault.
inline ::testing::AssertionResult SavedKeyOpensThePrimaryKeySet(const QzUser& user, const std::string& token) {
  auto session = SavedSession(user, token);
  if (!session) return ::testing::AssertionFailure() << "the saved session: " << session.error().Text();
  qzdtest::Client client(session->RawURL);
  // Numbered on from the session's own request IDs, as qz numbers them:
  // qzd refuses IDs far below those it has seen.
  qzdtest::Session s{session->UUID, Bytes(session->RawKey.View()), std::stoull(session->NextRequestID())};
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
