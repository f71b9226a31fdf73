#include "qz/client/api/qz_error.h"

#include <cstdint>
#include <limits>

#include "qz/client/update/check.h"
#include "qz/json/reader.h"
#include "qz/protocol/errors.h"

namespace qz::client::api {
namespace {

// Only a JSON object reads as a reply; null, lists and scalars do not.
std::optional<protocol::ErrorReply> readErrorReply(std::string_view body) {
  auto value = json::Parse(body);
  if (!value || !value->is_object()) return std::nullopt;
  auto reply = json::Read<protocol::ErrorReply>(*value);
  if (!reply) return std::nullopt;
  return *reply;
}

int clampToInt(int64_t code) {
  if (code > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (code < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(code);
}

// For a deprecated interface, offer the latest download if the update
// service names one; its failure leaves the message as it was.
std::string deprecationMessage(std::string message) {
  auto latest = update::Check(update::BetaValue(false));
  if (latest && latest->Sources && !latest->Sources->empty())
    return "Deprecated API. Please download our latest version here: " +
           latest->Sources->front().URL;
  return message;
}

}  // namespace

std::optional<Error> IsQzError(int status, std::string_view body) {
  std::optional<protocol::ErrorReply> reply = readErrorReply(body);
  if (status == 200) {
    if (!reply || reply->ErrorCode == 0) return std::nullopt;
    return Error::Qz(clampToInt(reply->ErrorCode), reply->ErrorMessage);
  }

  int code = reply ? clampToInt(reply->ErrorCode) : protocol::ErrorCodeForStatus(status);
  std::string message = reply ? reply->ErrorMessage : "";
  if (message.empty()) message = protocol::MessageForCode(code);
  if (code == protocol::kDeprecatedAPICode) message = deprecationMessage(std::move(message));
  return Error::Qz(status, std::move(message));
}

}  // namespace qz::client::api
