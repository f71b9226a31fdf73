// Session requests: the reply body is a message encrypted with the
// session's key.
#pragma once

#include "qz/client/api/reply.h"
#include "qz/client/api/request.h"
#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::client::api {

// Sends a session request and returns the decrypted reply body. A server
// error reply fails before anything is decrypted; a reply that is not an
// encrypted message, or that was encrypted under another key, fails too.
Result<Bytes> EncryptedRequestPlaintext(const log::QZLogger& logger,
                                        const session::QzSession& session,
                                        const api::Request& request);

// For a caller that wants no result: the reply must still be an encrypted
// message (an empty body fails), but it is not decrypted.
Status EncryptedRequest(const log::QZLogger& logger, const session::QzSession& session,
                        const api::Request& request);

// The decrypted reply read as T: `EncryptedRequest<EncryptedKeySets>(...)`.
template <ReplyTarget T>
Result<T> EncryptedRequest(const log::QZLogger& logger, const session::QzSession& session,
                           const api::Request& request) {
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, EncryptedRequestPlaintext(logger, session, request));
  return ReadReply<T>(plaintext);
}

}  // namespace qz::client::api
