// The encrypted sign-in requests sent after the SRP exchange but before a
// session exists: the body is encrypted with the key the session will have,
// and no MAC is sent.
#pragma once

#include <string_view>

#include "qz/client/api/reply.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"

namespace qz::client::signin {

// The key of the coming session: the sign-in session ID as key ID and the
// SRP session key as key bytes.
crypto::SymmetricKey SigninRequestKey(std::string_view sessionID, std::string_view srpKey);

// Encrypts the JSON with the request key, POSTs it to the URL with the
// sign-in session ID as session header, checks the reply for a server
// error and returns its decrypted body.
Result<Bytes> PostEncryptedSigninRequest(std::string_view url, std::string_view sessionID,
                                         std::string_view srpKey, std::string_view requestJson);

// The same, with the decrypted reply read as T.
template <api::ReplyTarget T>
Result<T> PostEncryptedSigninRequest(std::string_view url, std::string_view sessionID,
                                     std::string_view srpKey, std::string_view requestJson) {
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, PostEncryptedSigninRequest(url, sessionID, srpKey, requestJson));
  return api::ReadReply<T>(plaintext);
}

}  // namespace qz::client::signin
