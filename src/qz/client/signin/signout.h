// Ending a session on the server.
#pragma once

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::client::signin {

// PUT to the signout endpoint as a session request without body; the reply
// must be an encrypted message but is not read.
Status Signout(const log::QZLogger& logger, const session::QzSession& session);

}  // namespace qz::client::signin
