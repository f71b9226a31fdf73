// The verification and one-time-password requests: sent before the session
// is complete, without a MAC, their bodies encrypted under the SRP key.
#pragma once

#include <string>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"
#include "qzd/store/signin.h"

namespace qz::qzd::api {

struct OpenedSignin {
  store::SessionRecord session;
  std::string plaintext;
};

// Finds the sign-in session (the session header, else the message's key
// ID) in the expected state, refuses with 429 while failures make its
// source wait (signin_failures.h), and decrypts the body. A body that does
// not decrypt under the SRP key means a wrong password or secret key: the
// failure is counted and the reply is 401; `endOnFailure` also ends the
// session.
Result<OpenedSignin> OpenEncryptedSignin(Context& ctx, const Request& request, store::SessionState expected,
                                         bool endOnFailure);

// Counts a failed attempt of the request's source and refuses with 401;
// with `end` the session is ended too. `cause` (kFailedPassword or
// kFailedSecondFactor) goes to the log; the user's audit log gets a
// "signin-failure" of the device, naming the cause and the address, and a
// "lockout" when the failure makes its source wait.
std::unexpected<Error> RefuseSignin(Context& ctx, const Request& request, store::SessionRecord& session, bool end,
                                    std::string_view cause, std::string_view message);

}  // namespace qz::qzd::api
