// The account server's error codes: the code for each HTTP status, the
// message for each code, and the body of an error reply. Both tables are
// fixed.
#pragma once

#include <cstdint>
#include <string>

#include "qz/json/record.h"

namespace qz::protocol {

// The server error code for an HTTP status (400 → 100, 401 → 102, ...); 0
// for a status the table does not list.
int ErrorCodeForStatus(int status);

// The message for a server error code; empty for codes without one.
std::string MessageForCode(int code);

// The code that marks an interface the server no longer serves.
inline constexpr int kDeprecatedAPICode = 125;

// The body of an error reply.
struct ErrorReply {
  int64_t ErrorCode = 0;  // 0 or absent: no error code
  std::string ErrorMessage;

  static constexpr auto kJSON = json::Record<ErrorReply>(
      "ErrorReply",
      json::Member("errorCode", &ErrorReply::ErrorCode),
      json::Member("errorMessage", &ErrorReply::ErrorMessage));
};

}  // namespace qz::protocol
