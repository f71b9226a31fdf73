// The one-time-password step of sign-in.
#pragma once

#include <string>
#include <string_view>

#include "qz/client/device/qz_device.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/get_auth_response.h"
#include "qz/protocol/mfa.h"

namespace qz::client::signin {

// Sends the one-time password, encrypted with the SRP session key as in
// Verify. A wrong code comes back as the server's error.
Result<protocol::MFAVerifyResponse> MFAWithTOTP(const log::QZLogger& logger, std::string_view url,
                                                const protocol::GetAuthResponse& auth,
                                                std::string_view srpKey, const device::QzDevice& device,
                                                std::string_view code);

}  // namespace qz::client::signin
