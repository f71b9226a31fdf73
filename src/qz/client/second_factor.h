// The second factor of sign-in: a one-time password sent like the
// verification, or a Duo approval asked for on the chosen device and
// polled until it is allowed or the attempts run out.
#pragma once

#include <chrono>
#include <string_view>

#include "qz/client/api.h"
#include "qz/client/identity.h"
#include "qz/client/signin_credentials.h"
#include "qz/error.h"
#include "qz/protocol/signin.h"

namespace qz::client {

inline constexpr int kDuoPollAttempts = 30;
inline constexpr std::chrono::seconds kDuoPollInterval{1};

// Sends the one-time password, encrypted with the SRP session key as the
// verification is. A wrong code comes back as the server's error.
Result<protocol::MFAVerifyResponse> MFAWithTOTP(API& api, const protocol::GetAuthResponse& auth,
                                                std::string_view srpKey, const QzDevice& device,
                                                std::string_view code);

// Asks the call-back once for a code of the offered number of digits (6
// when the offer says 0), keeps only its ASCII digits, checks their count
// and sends them with MFAWithTOTP.
Status performMFA(API& api, const protocol::GetAuthResponse& auth, std::string_view srpKey, const QzDevice& device,
                  const protocol::VerifyAuthResponse& verified, const SigninMFATOTPFunc& askCode);

// Sends the Duo request for the chosen device and method as a session
// request; the reply names the transaction.
Result<protocol::DuoNativeResponse> duoAuth(API& api, const DuoDeviceMethod& choice);

// One poll of the transaction.
Result<protocol::VerifyDuoNativeResponse> checkDuoAuth(API& api, std::string_view txid);

// Polls up to kDuoPollAttempts times, waiting kDuoPollInterval (on the
// context's clock) after each answer other than "allow", a refusal
// included; fails with "Duo request timed out" after the last wait. A
// failed poll ends it at once.
Status checkDuoTxStatus(API& api, std::string_view txid);

// The Duo second factor of a verification reply's offer: enrolment check,
// the user's choice, the request and the wait for its approval, as session
// requests of `api`.
Status DuoSecondFactor(API& api, const protocol::DuoResponse& offer, const SigninMFADuoFunc& choose);

}  // namespace qz::client
