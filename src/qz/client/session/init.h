// Restoring the session of this invocation from a session token.
#pragma once

#include <unistd.h>

#include "qz/client/session/session.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::client::session {

inline constexpr char kNotSignedIn[] =
    "You are not currently signed in. Please run `qz signin --help` for instructions";

struct RestoredSession {
  session::QzSession Session;
  crypto::SymmetricKey Key;  // the session file's key; signout finds the file with it
};

// Takes a token from the first of these sources that leads to an existing
// session file: the first line piped on standard input (`stdinFd`), the
// "session" flag, the variable QZ_SESSION_<account> for the "account" flag
// or else the latest sign-in. Then decrypts the file, refreshes its
// last-use time and sweeps this user's expired session files.
Result<RestoredSession> Init(const log::QZLogger& logger, int stdinFd = STDIN_FILENO);

}  // namespace qz::client::session
