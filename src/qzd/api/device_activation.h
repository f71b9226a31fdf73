// A device proposed during sign-in (registered or re-authorised before any
// proof) becomes active once a sign-in from it has proved the password.
#pragma once

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/store/signin.h"

namespace qz::qzd::api {

// Activates a pending device of the session's owner and records the
// registration or re-authorisation in the audit log. Call only after the
// sign-in's proof.
Status ActivateProvedDevice(Context& ctx, const store::SessionRecord& session, const store::DeviceRecord& device);

}  // namespace qz::qzd::api
