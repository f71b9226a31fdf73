/*
 * Decides whether an HTTP reply is a failure and builds the error for it. The body is first read
 * as an error reply; when that works, its code is used instead of the status table, and the
 * message table only fills in for empty text. The chosen code selects the message, but the
 * returned error carries the HTTP status, except at status 200, where it carries the body's code.
 */
#include "qz/server/errors/qz_error.h"

#include <cstdint>
#include <limits>

#include "qz/json/reader.h"
#include "qz/server/update/check.h"

namespace qz::server::errors {
namespace {

struct StatusCode {
  int status;
  int code;
};

// A code here need not have a message: 409 gives 104, which kMessages lists, while 404 gives 117,
// which it does not.
constexpr StatusCode kStatusCodes[] = {
    {400, 100}, {401, 102}, {403, 101}, {404, 117}, {409, 104}, {410, 114}, {413, 118},
    {415, 105}, {429, 121}, {432, 106}, {434, 110}, {435, 107}, {436, 109}, {437, 108},
    {438, 112}, {439, 113}, {440, 115}, {441, 119}, {442, 120}, {443, 122}, {444, 123},
    {445, 125}, {446, 126}, {461, 127}, {500, 103},
};

struct CodeMessage {
  int code;
  const char* message;
};

constexpr CodeMessage kMessages[] = {
    {100, "Bad request. The item JSON passed is not valid."},
    {101, "Operation not permitted. You do not have the necessary permission to add or update the "
          "item."},
    {102, "Not authenticated."},
    {103, "Internal server error. Something unexpected happened when attempting to update the "
          "item."},
    {104, "Incorrect version value. The item has an incorrect itemVersion value."},
    {125, "Deprecated API, please update to the latest version."},
};

constexpr int kDeprecatedAPI = 125;

// The body of an error reply; other members are ignored.
struct ErrorReply {
  int64_t ErrorCode = 0;
  std::string ErrorMessage;

  static Result<ErrorReply> FromJson(const nlohmann::json& j) {
    QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "ErrorReply"));
    ErrorReply e;
    QZ_RETURN_IF_ERROR(r.Read("errorCode", e.ErrorCode));
    QZ_RETURN_IF_ERROR(r.Read("errorMessage", e.ErrorMessage));
    return e;
  }
};

// Only a JSON object reads as a reply; null, lists and scalars do not.
std::optional<ErrorReply> readErrorReply(std::string_view body) {
  auto value = json::Parse(body);
  if (!value || !value->is_object()) return std::nullopt;
  auto reply = ErrorReply::FromJson(*value);
  // An object that cannot be read as an ErrorReply counts as no reply, so a failing status falls
  // back on the tables.
  if (!reply) return std::nullopt;
  return *reply;
}

// Saturates instead of wrapping: with a 32-bit int, 4294967296 becomes 2147483647, where a plain
// cast would give 0.
int clampToInt(int64_t code) {
  if (code > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (code < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(code);
}

// For a deprecated interface, offer the latest download if the update
// service names one; its failure leaves the message as it was.
std::string deprecationMessage(std::string message) {
  auto latest = update::Check(update::BetaValue(false));
  // Sources may be absent or empty, so both are tested before front() is called.
  if (latest && latest->Sources && !latest->Sources->empty())
    return "Deprecated API. Please download our latest version here: " +
           latest->Sources->front().URL;
  return message;
}

}  // namespace

int ErrorCodeForStatus(int status) {
  for (const auto& entry : kStatusCodes)
    if (entry.status == status) return entry.code;
  return 0;
}

std::string MessageForCode(int code) {
  for (const auto& entry : kMessages)
    if (entry.code == code) return entry.message;
  return "";
}

std::optional<Error> IsQzError(int status, std::string_view body) {
  std::optional<ErrorReply> reply = readErrorReply(body);
  if (status == 200) {
    if (!reply || reply->ErrorCode == 0) return std::nullopt;
    // The tables are not consulted here, so an empty message stays empty.
    return Error::Qz(clampToInt(reply->ErrorCode), reply->ErrorMessage);
  }

  // A 401 with an unreadable body gets code 102 and "Not authenticated."; if its body holds code
  // 101 and no text, the message for 101 is used. Both errors carry 401.
  int code = reply ? clampToInt(reply->ErrorCode) : ErrorCodeForStatus(status);
  std::string message = reply ? reply->ErrorMessage : "";
  if (message.empty()) message = MessageForCode(code);
  // Status 445 without a readable reply also maps to 125 and so gets here.
  if (code == kDeprecatedAPI) message = deprecationMessage(std::move(message));
  return Error::Qz(status, std::move(message));
}

}  // namespace qz::server::errors
