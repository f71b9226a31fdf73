// The encrypted sign-in requests that follow the SRP exchange.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qz/error.h"
#include "qz/protocol/device.h"

namespace qz::qzd::api {

// Sent to the verification endpoint.
struct VerifyRequest {
  std::string SessionID;
  std::string ClientVerifyHash;
  std::string Client;
  protocol::Device Device;

  static Result<VerifyRequest> FromJson(const nlohmann::json& j);
};

// Sent to the one-time-password endpoint.
struct TotpMfaRequest {
  std::optional<std::string> Code;  // "totp" → "code"; none without "totp"
  std::string SessionID;

  static Result<TotpMfaRequest> FromJson(const nlohmann::json& j);
};

// Sent to the Duo endpoint.
struct DuoPushRequest {
  std::string DeviceID;
  std::string Method;

  static Result<DuoPushRequest> FromJson(const nlohmann::json& j);
};

// Sent to the Duo status endpoint.
struct DuoCheckRequest {
  std::string SessionID;
  std::string TxID;

  static Result<DuoCheckRequest> FromJson(const nlohmann::json& j);
};

}  // namespace qz::qzd::api
