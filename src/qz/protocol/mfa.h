// The one-time-password step of sign-in, encrypted under the SRP session
// key as verification is.
#pragma once

#include <optional>
#include <string>

#include "qz/json/record.h"
#include "qz/protocol/device.h"

namespace qz::protocol {

struct TOTPRequest {
  std::string Code;  // the digits of the one-time password

  static constexpr auto kJson = json::Record<TOTPRequest>("TOTPRequest", json::Member("code", &TOTPRequest::Code));
};

// POST to MFA.
struct VerifyMFARequest {
  std::optional<TOTPRequest> TOTP;
  std::string SessionID;
  std::string Client;  // the client descriptor
  protocol::Device Device;

  static constexpr auto kJson = json::Record<VerifyMFARequest>(
      "VerifyMFARequest",
      json::Member("totp", &VerifyMFARequest::TOTP, json::kOmitEmpty),
      json::Member("sessionID", &VerifyMFARequest::SessionID),
      json::Member("client", &VerifyMFARequest::Client),
      json::Member("device", &VerifyMFARequest::Device));
};

// The reply; the client does not use its device secret.
struct MFAVerifyResponse {
  std::string DSecret;

  static constexpr auto kJson =
      json::Record<MFAVerifyResponse>("MFAVerifyResponse", json::Member("dsecret", &MFAVerifyResponse::DSecret));
};

}  // namespace qz::protocol
