// Session requests: the reply body is a message encrypted with the
// session's key.
#pragma once

#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/server/action/reply.h"
#include "qz/server/model/session.h"
#include "qz/transport/request.h"

namespace qz::server::action {

// Sends a session request and returns the decrypted reply body. A server
// error reply fails before anything is decrypted; a reply that is not an
// encrypted message, or that was encrypted under another key, fails too.
Result<Bytes> EncryptedRequestPlaintext(const log::QZLogger& logger,
                                        const model::QzSession& session,
                                        const transport::Request& request);

// For a caller that wants no result: the reply must still be an encrypted
// message (an empty body fails), but it is not decrypted.
Status EncryptedRequest(const log::QZLogger& logger, const model::QzSession& session,
                        const transport::Request& request);

// The decrypted reply read as T: `EncryptedRequest<EncryptedKeySets>(...)`.
template <ReplyTarget T>
Result<T> EncryptedRequest(const log::QZLogger& logger, const model::QzSession& session,
                           const transport::Request& request) {
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, EncryptedRequestPlaintext(logger, session, request));
  return ReadReply<T>(plaintext);
}

}  // namespace qz::server::action
