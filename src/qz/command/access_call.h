// What "add" and "remove" share: the two queries, checked before the
// session is restored, then the session and what the queries name.
#pragma once

#include <string>
#include <vector>

#include "qz/client/access/access_target.h"
#include "qz/client/session/init.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::command {

struct AccessCall {
  client::session::RestoredSession restored;
  client::access::AccessTarget target;
};

// Fails with "Missing argument: user" or "Missing argument: vault or group
// query" before anything else; then restores the session and finds the
// target (client::access::FindAccessTarget).
Result<AccessCall> StartAccessCall(const log::QZLogger& logger, client::access::AccessVerb verb,
                                   const std::vector<std::string>& args);

}  // namespace qz::command
