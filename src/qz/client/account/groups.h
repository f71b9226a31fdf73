// The groups of the account.
#pragma once

#include <string_view>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/group.h"

namespace qz::client::account {

// The group with the part that `attrs` asks for.
Result<protocol::Group> GetGroup(const log::QZLogger& logger, const session::QzSession& session,
                                 std::string_view groupUUID, protocol::GroupAttrs attrs);

}  // namespace qz::client::account
