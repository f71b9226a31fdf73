// Audit events of the handlers, whose actor is the user of a session.
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qzd/api/context.h"
#include "qzd/audit/audit_log.h"

namespace qz::qzd::api {

// Records an action of a user in the user's account, now. Decoy sign-ins
// have no account and record nothing.
Status RecordAudit(Context& ctx, std::string_view userUUID, const audit::Event& event);

}  // namespace qz::qzd::api
