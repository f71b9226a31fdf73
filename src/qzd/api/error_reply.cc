/*
 * Builds the error replies and the error values that become them. A handler's Refuse puts the HTTP
 * status into the error as its code, and ReplyForError later turns that code back into the reply's
 * status; errors without such a code are sorted by kind.
 */
#include "qzd/api/error_reply.h"

#include <string>

#include "qz/json/writer.h"
#include "qz/protocol/errors.h"

namespace qz::qzd::api {

Response ErrorReply(int status, std::string_view message) {
  protocol::ErrorReply reply{protocol::ErrorCodeForStatus(status), std::string(message)};
  return Response{status, json::Encode(reply)};
}

Response ReplyForError(const Error& error) {
  // Only a code from 400 to 599 can serve as the status: a refusal with 404 keeps its 404 and its
  // message, while a code of 104 falls through to the kinds below and, matching none, ends as 500.
  if (error.IsQzError() && error.Code() >= 400 && error.Code() <= 599)
    return ErrorReply(error.Code(), error.Message());
  if (error.Kind() == ErrorKind::kUnstorable)
    return ErrorReply(400, "The request holds text that cannot be stored: a NUL character or bytes not UTF-8.");
  if (error.Kind() == ErrorKind::kUnavailable)
    return ErrorReply(503, "The server's database is not answering; try again later.");
  // A change that kept colliding with concurrent ones (the store ran it
  // again until it gave up) changed nothing and may well pass later.
  if (error.Kind() == ErrorKind::kConflict)
    return ErrorReply(503, "The server is busy with other changes to the same records; try again.");
  if (error.Kind() == ErrorKind::kNoSpace)
    return ErrorReply(507, "The server has no room left to store this; try again later.");
  return ErrorReply(500, "Internal server error.");
}

std::unexpected<Error> Refuse(int status, std::string_view message) {
  return FailQz(status, std::string(message));
}

std::unexpected<Error> BadRequest(std::string_view message) { return Refuse(400, message); }
std::unexpected<Error> Unauthenticated(std::string_view message) { return Refuse(401, message); }

}  // namespace qz::qzd::api
