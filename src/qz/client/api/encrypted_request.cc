/*
 * Sends a request and parses the reply as an encrypted message, a step both entry points share;
 * only the plaintext one goes on to decrypt it with the session's key.
 */
#include "qz/client/api/encrypted_request.h"

#include "qz/crypto/jwk/jwk_message.h"

namespace qz::client::api {
namespace {

Result<crypto::jwk::JwkMessage> sendForMessage(const api::Request& request) {
  QZ_ASSIGN_OR_RETURN(Bytes body, SendRequest(request));
  return crypto::jwk::InitJwkMessage(body);
}

}  // namespace

Result<Bytes> EncryptedRequestPlaintext(const log::QZLogger&, const session::QzSession& session,
                                        const api::Request& request) {
  QZ_ASSIGN_OR_RETURN(auto message, sendForMessage(request));
  return session.EncryptionKey().Decrypt(message);
}

Status EncryptedRequest(const log::QZLogger&, const session::QzSession&,
                        const api::Request& request) {
  // Only the form is checked: a message encrypted under another key passes here, since nothing is
  // decrypted.
  QZ_RETURN_IF_ERROR(sendForMessage(request));
  return {};
}

}  // namespace qz::client::api
