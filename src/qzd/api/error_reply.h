// Error replies: the HTTP status with the protocol's error reply body, its
// code taken from the protocol's table of statuses.
//
// Inside the handlers a refusal travels as an error value that carries the
// HTTP status as its code (Refuse); an error without a code is an internal
// failure and becomes a 500 reply.
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qzd/api/request.h"

namespace qz::qzd::api {

Response ErrorReply(int status, std::string_view message);

// The reply for a handler's error: its status and message for a refusal,
// 400 for text the store cannot hold, a bare 500 for anything else
// (internal details stay in the server).
Response ReplyForError(const Error& error);

std::unexpected<Error> Refuse(int status, std::string_view message);

// The refusals used across the handlers.
inline constexpr char kNotAuthenticated[] = "Not authenticated.";
std::unexpected<Error> BadRequest(std::string_view message);
std::unexpected<Error> Unauthenticated(std::string_view message = kNotAuthenticated);

}  // namespace qz::qzd::api
