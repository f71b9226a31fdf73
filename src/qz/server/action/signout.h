// Ending a session on the server.
#pragma once

#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/server/model/session.h"

namespace qz::server::action {

// PUT to the signout endpoint as a session request without body; the reply
// must be an encrypted message but is not read.
Status Signout(const log::QZLogger& logger, const model::QzSession& session);

}  // namespace qz::server::action
