// Requests sent before a session exists: the reply is plain JSON.
#pragma once

#include "qz/client/api/reply.h"
#include "qz/client/api/request.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::client::api {

// For a caller that wants no result: only a server error fails; the body is
// not read.
Status UnencryptedRequest(const log::QZLogger& logger, const api::Request& request);

// The reply read as T.
template <ReplyTarget T>
Result<T> UnencryptedRequest(const log::QZLogger&, const api::Request& request) {
  QZ_ASSIGN_OR_RETURN(Bytes body, SendRequest(request));
  return ReadReply<T>(body);
}

}  // namespace qz::client::api
