// The item templates the account server offers.
#pragma once

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/templates.h"

namespace qz::client::templates {

// GET Templates for template version 0: the whole set.
Result<protocol::Templates> GetTemplates(const log::QZLogger& logger, const session::QzSession& session);

}  // namespace qz::client::templates
