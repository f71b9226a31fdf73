#include "qzd/api/error_reply.h"

#include <array>
#include <string>
#include <utility>

#include "qz/json/writer.h"

namespace qz::qzd::api {
namespace {

constexpr std::array<std::pair<int, int>, 25> kStatusCodes{{
    {400, 100}, {401, 102}, {403, 101}, {404, 117}, {409, 104}, {410, 114}, {413, 118},
    {415, 105}, {429, 121}, {432, 106}, {434, 110}, {435, 107}, {436, 109}, {437, 108},
    {438, 112}, {439, 113}, {440, 115}, {441, 119}, {442, 120}, {443, 122}, {444, 123},
    {445, 125}, {446, 126}, {461, 127}, {500, 103},
}};

}  // namespace

int ServerErrorCode(int status) {
  for (const auto& [s, code] : kStatusCodes)
    if (s == status) return code;
  return 0;
}

Response ErrorReply(int status, std::string_view message) {
  json::Writer w;
  w.BeginObject().Member("errorCode", ServerErrorCode(status)).Member("errorMessage", message).EndObject();
  return Response{status, w.Take()};
}

Response ReplyForError(const Error& error) {
  if (error.IsQzError() && error.Code() >= 400 && error.Code() <= 599)
    return ErrorReply(error.Code(), error.Message());
  return ErrorReply(500, "Internal server error.");
}

std::unexpected<Error> Refuse(int status, std::string_view message) {
  return FailQz(status, std::string(message));
}

std::unexpected<Error> BadRequest(std::string_view message) { return Refuse(400, message); }
std::unexpected<Error> Unauthenticated(std::string_view message) { return Refuse(401, message); }
std::unexpected<Error> TooManyAttempts() {
  return Refuse(429, "Too many failed sign-in attempts. Try again later.");
}

}  // namespace qz::qzd::api
