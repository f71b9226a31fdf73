// The SRP exchange's reply.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "qz/error.h"

namespace qz::server::response {

struct SRPResponse {
  std::string SessionID;  // "sessionID"
  std::string UserB;      // "userB": the server's public value B in hexadecimal

  static Result<SRPResponse> FromJson(const nlohmann::json& j);
};

}  // namespace qz::server::response
