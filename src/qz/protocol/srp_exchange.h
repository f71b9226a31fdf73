// The SRP exchange of sign-in: the client's public value A out, the
// server's B back, both as lower-case hexadecimal without leading zeros.
#pragma once

#include <string>

#include "qz/json/record.h"

namespace qz::protocol {

// POST to Auth as plain JSON.
struct SRPRequest {
  std::string SessionID;  // the sign-in session ID
  std::string UserA;      // A

  static constexpr auto kJson = json::Record<SRPRequest>(
      "SRPRequest",
      json::Member("sessionID", &SRPRequest::SessionID),
      json::Member("userA", &SRPRequest::UserA));
};

struct SRPResponse {
  std::string SessionID;
  std::string UserB;  // B

  static constexpr auto kJson = json::Record<SRPResponse>(
      "SRPResponse",
      json::Member("sessionID", &SRPResponse::SessionID),
      json::Member("userB", &SRPResponse::UserB));
};

}  // namespace qz::protocol
