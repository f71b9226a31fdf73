// The second factors a user has, as the verification reply offers them,
// and completing a sign-in once every factor is in.
#pragma once

#include <optional>
#include <string>

#include "qz/error.h"
#include "qz/protocol/signin.h"
#include "qzd/api/context.h"
#include "qzd/api/request.h"
#include "qzd/store/accounts.h"
#include "qzd/store/signin.h"

namespace qz::qzd::api {

// The verification reply's offer of second factors: a one-time password
// when enabled, Duo with the user's Duo devices; none when the user has no
// second factor.
Result<std::optional<protocol::MFAResponse>> SecondFactorOffer(ReadContext& ctx, const store::UserRecord& user,
                                                               const store::SessionRecord& session);

// Marks the session signed in: active, the failures of the request's
// source forgotten, the user's last sign-in time set, an audit event
// written.
Status CompleteSignin(Context& ctx, const Request& request, store::SessionRecord& session);

}  // namespace qz::qzd::api
