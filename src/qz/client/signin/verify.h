// Verification, the step of sign-in where client and server prove to each
// other that they hold the same SRP session key.
#pragma once

#include <string>
#include <string_view>

#include "qz/client/device/qz_device.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/get_auth_response.h"
#include "qz/protocol/verify.h"

namespace qz::client::signin {

// Sends the lookup reply's client hash, encrypted with the SRP session key,
// and reads the server's answer, which carries the server's hash. Any
// failure, a server error reply included, is returned.
Result<protocol::VerifyAuthResponse> Verify(const log::QZLogger& logger, std::string_view url,
                                            const protocol::GetAuthResponse& auth,
                                            std::string_view srpKey, const device::QzDevice& device);

}  // namespace qz::client::signin
