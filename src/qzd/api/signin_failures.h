// Failed sign-ins per user (or decoy owner), and the lock-out they cause.
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qzd/api/context.h"

namespace qz::qzd::api {

// Whether the owner has reached the failure limit within the window.
Result<bool> IsLockedOut(ReadContext& ctx, std::string_view owner);

Status RecordSigninFailure(Context& ctx, std::string_view owner);

// A completed sign-in forgets the earlier failures.
Status ForgetSigninFailures(Context& ctx, std::string_view owner);

}  // namespace qz::qzd::api
