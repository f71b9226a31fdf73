// Failed sign-ins, and the waits they cost. There is no lock: a lock per
// user is a lock that anyone who knows a user's address and key ID can
// throw, and that is every member of the account.
//
// A failure counts against where it came from. From a device that has
// signed in to the user's account before (an active device of the owner),
// it counts against that device at that address; from any other device,
// against the owner's new devices at that address, so that naming a fresh
// device for each guess gains nothing. A stranger elsewhere therefore never
// slows the owner's own device, which with the right password always gets
// in. Within the window the first few failures of a source cost nothing;
// after each further one the source waits before its next attempt, twice
// as long each time up to a longest wait (settings.h), and a sign-in that
// completes from it forgets them. A decoy owner (an address without a user)
// has no active device, so it is treated like a real user's new device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"
#include "qzd/api/settings.h"
#include "qzd/store/signin.h"

namespace qz::qzd::api {

// Who is signing in: the owner (a user or decoy owner), the device that the
// lookup named and the address the request came from.
struct SigninSource {
  std::string owner;
  std::string device;
  std::string address;
};

SigninSource SourceOf(const store::SessionRecord& session, const Request& request);

// How long a source waits after its `failures`-th failure within the
// window: nothing for the first few, then doubling up to the longest wait.
int64_t SigninWait(const Settings& settings, int failures);

// A 429 refusal, saying how long to wait, while the source's failures make
// it wait (the log calls it a lockout); otherwise nothing.
Status RefuseWhileWaiting(ReadContext& ctx, const SigninSource& source);

// Counts a failure of the source; how long the source must now wait before
// its next attempt (0 while its failures cost nothing).
Result<int64_t> RecordSigninFailure(Context& ctx, const SigninSource& source);

// A completed sign-in forgets the failures at its address, of its device
// and of new devices.
Status ForgetSigninFailures(Context& ctx, const SigninSource& source);

}  // namespace qz::qzd::api
