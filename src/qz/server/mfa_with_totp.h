// The one-time-password step of sign-in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/json/writer.h"
#include "qz/log/qz_logger.h"
#include "qz/server/device/qz_device.h"
#include "qz/server/model/device.h"
#include "qz/server/response/get_auth_response.h"
#include "qz/server/response/verify_auth_response.h"

namespace qz::server {

struct TOTPRequest {
  std::string Code;  // "code": the digits of the one-time password

  void WriteJson(json::Writer& w) const;
};

struct VerifyMFARequest {
  std::optional<TOTPRequest> TOTP;  // "totp", left out when absent
  std::string SessionID;            // "sessionID"
  std::string Client;               // "client"
  model::Device Device;             // "device"

  void WriteJson(json::Writer& w) const;
};

// Sends the one-time password, encrypted with the SRP session key as in
// Verify. A wrong code comes back as the server's error.
Result<response::MFAVerifyResponse> MFAWithTOTP(const log::QZLogger& logger, std::string_view url,
                                                const response::GetAuthResponse& auth,
                                                std::string_view srpKey, const device::QzDevice& device,
                                                std::string_view code);

}  // namespace qz::server
