/*
 * Carries one sealed round trip: the JSON is encrypted and posted, and the reply is parsed as an
 * encrypted message and opened with the same key. A failure at one step returns at once, so
 * nothing is sent if encryption fails.
 */
#include "qz/client/signin/signin_request.h"

#include "qz/client/api/request.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/json/writer.h"

namespace qz::client::signin {

crypto::SymmetricKey SigninRequestKey(std::string_view sessionID, std::string_view srpKey) {
  return crypto::NewSessionSymmetricKey(sessionID, srpKey);
}

Result<Bytes> PostEncryptedSigninRequest(std::string_view url, std::string_view sessionID,
                                         std::string_view srpKey, std::string_view requestJson) {
  crypto::SymmetricKey key = SigninRequestKey(sessionID, srpKey);
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage sealed, key.Encrypt(requestJson));
  QZ_ASSIGN_OR_RETURN(api::Request request,
                      api::InitRequestWithoutMAC(transport::HttpMethod::kPost, url, sessionID,
                                                       json::Encode(sealed)));
  QZ_ASSIGN_OR_RETURN(Bytes body, api::SendRequest(request));
  // A body that is not a JWK message fails here, before decryption is tried.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage reply, crypto::jwk::InitJwkMessage(body));
  return key.Decrypt(reply);
}

}  // namespace qz::client::signin
