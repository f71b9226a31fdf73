// The sign-in conversation: auth lookup with its redirections and device
// registration, SRP exchange, mutual verification, an optional second
// factor, and the key sets that give the master unlock key.
#pragma once

#include "qz/client/signin/duo.h"
#include "qz/client/signin/signin_credentials.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::client::signin {

// Runs the whole conversation. Nothing is saved: the caller stores the
// session and the account. `sleep` is the wait between Duo polls.
Result<SigninSuccess> SigninWithCredentials(const log::QZLogger& logger, const SigninCredentials& credentials,
                                            const SigninMFATOTPFunc& askCode, const SigninMFADuoFunc& chooseDuo,
                                            const SleepFunc& sleep = SleepFor);

}  // namespace qz::client::signin
