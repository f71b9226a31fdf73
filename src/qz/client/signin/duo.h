// Duo second factor: ask for an approval on the chosen device, then poll
// its transaction until it is allowed or the attempts run out.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "qz/client/session/session.h"
#include "qz/client/signin/signin_credentials.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/duo.h"

namespace qz::client::signin {

inline constexpr int kDuoPollAttempts = 30;
inline constexpr std::chrono::seconds kDuoPollInterval{1};

// The wait between polls; tests pass one that does not sleep.
using SleepFunc = std::function<void(std::chrono::milliseconds)>;
void SleepFor(std::chrono::milliseconds duration);

// Sends the Duo request for the chosen device and method as a session
// request; the reply names the transaction.
Result<protocol::DuoNativeResponse> duoAuth(const log::QZLogger& logger, const session::QzSession& session,
                                            const signin::DuoDeviceMethod& choice);

// One poll of the transaction.
Result<protocol::VerifyDuoNativeResponse> checkDuoAuth(const log::QZLogger& logger,
                                                       const session::QzSession& session,
                                                       std::string_view txid);

// Polls up to kDuoPollAttempts times, waiting kDuoPollInterval after each
// answer other than "allow" (a refusal included); fails with "Duo request
// timed out" after the last wait. A failed poll ends it at once.
Status checkDuoTxStatus(const log::QZLogger& logger, const session::QzSession& session, std::string_view txid,
                        const SleepFunc& sleep);

// The Duo second factor of a verification reply's offer: enrolment check,
// the user's choice, the request and the wait for its approval.
Status duoSecondFactor(const log::QZLogger& logger, const session::QzSession& session,
                       const protocol::DuoResponse& offer, const SigninMFADuoFunc& choose,
                       const SleepFunc& sleep);

}  // namespace qz::client::signin
