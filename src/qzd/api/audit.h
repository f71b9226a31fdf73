// Audit events written by the handlers.
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qzd/api/context.h"

namespace qz::qzd::api {

// Records an action of a user in the user's account. Decoy sign-ins have no
// account and record nothing.
Status RecordAudit(Context& ctx, std::string_view userUUID, std::string_view action,
                   std::string_view objectType, std::string_view objectUUID,
                   std::string_view auxInfo = {});

}  // namespace qz::qzd::api
