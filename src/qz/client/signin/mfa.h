// The one-time-password second factor of sign-in.
#pragma once

#include <string_view>

#include "qz/client/device/qz_device.h"
#include "qz/client/signin/signin_credentials.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/get_auth_response.h"
#include "qz/protocol/verify.h"

namespace qz::client::signin {

// Asks the call-back once for a code of the offered number of digits (6
// when the offer says 0), keeps only its ASCII digits, checks their count
// and sends them with MFAWithTOTP.
Status performMFA(const log::QZLogger& logger, std::string_view url, const protocol::GetAuthResponse& auth,
                  std::string_view srpKey, const device::QzDevice& device,
                  const protocol::VerifyAuthResponse& verified, const SigninMFATOTPFunc& askCode);

}  // namespace qz::client::signin
