/*
 * Both functions send the request and parse the reply body as an encrypted message through one
 * helper, so a server error or malformed envelope fails alike in either. They differ in whether
 * the session's key is then used to decrypt it.
 */
#include "qz/server/action/encrypted_request.h"

#include "qz/crypto/jwk/jwk_message.h"

namespace qz::server::action {
namespace {

Result<crypto::jwk::JwkMessage> sendForMessage(const transport::Request& request) {
  QZ_ASSIGN_OR_RETURN(Bytes body, SendRequest(request));
  return crypto::jwk::InitJwkMessage(body);
}

}  // namespace

Result<Bytes> EncryptedRequestPlaintext(const log::QZLogger&, const model::QzSession& session,
                                        const transport::Request& request) {
  QZ_ASSIGN_OR_RETURN(auto message, sendForMessage(request));
  return session.EncryptionKey().Decrypt(message);
}

Status EncryptedRequest(const log::QZLogger&, const model::QzSession&,
                        const transport::Request& request) {
  QZ_RETURN_IF_ERROR(sendForMessage(request));
  return {};
}

}  // namespace qz::server::action
