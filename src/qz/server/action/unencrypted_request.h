// Requests sent before a session exists: the reply is plain JSON.
#pragma once

#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/server/action/reply.h"
#include "qz/transport/request.h"

namespace qz::server::action {

// For a caller that wants no result: only a server error fails; the body is
// not read.
Status UnencryptedRequest(const log::QZLogger& logger, const transport::Request& request);

// The reply read as T.
template <ReplyTarget T>
Result<T> UnencryptedRequest(const log::QZLogger&, const transport::Request& request) {
  QZ_ASSIGN_OR_RETURN(Bytes body, SendRequest(request));
  return ReadReply<T>(body);
}

}  // namespace qz::server::action
