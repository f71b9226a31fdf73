// Verification, the step of sign-in where client and server prove to each
// other that they hold the same SRP session key.
#pragma once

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

// The verification request.
struct Input {
  std::string SessionID;         // "sessionID"
  std::string ClientVerifyHash;  // "clientVerifyHash"
  std::string Client;            // "client": the client descriptor
  model::Device Device;          // "device"

  void WriteJson(json::Writer& w) const;
};

// Sends the lookup reply's client hash, encrypted with the SRP session key,
// and reads the server's answer, which carries the server's hash. Any
// failure, a server error reply included, is returned.
Result<response::VerifyAuthResponse> Verify(const log::QZLogger& logger, std::string_view url,
                                            const response::GetAuthResponse& auth,
                                            std::string_view srpKey, const device::QzDevice& device);

}  // namespace qz::server
