// The user or group that a command which changes it names with a query:
// never the first of several matches (see unambiguous.h).
#pragma once

#include <string_view>
#include <vector>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/group.h"
#include "qz/protocol/user.h"

namespace qz::client::account {

// Of the users, the one whose UUID is the query, else the one user the
// query matches (Match of users.h); null when none does. Several matches
// fail with AmbiguousUsers.
Result<const protocol::User*> UnambiguousUser(const std::vector<protocol::User>& users, std::string_view query);

// Of the groups, the one whose UUID is the query, else the one group whose
// name equals the query under Unicode case folding; null when none does.
// Several matches fail with AmbiguousGroups.
Result<const protocol::Group*> UnambiguousGroup(const std::vector<protocol::Group>& groups, std::string_view query);

// From the account's users: the one whose UUID is the query, else the one
// user the query matches (Match of users.h). Fails with "User %s not
// found." or, for several matches, before anything is changed.
Result<protocol::User> UserToChange(const log::QZLogger& logger, const session::QzSession& session,
                                    std::string_view query);

// From the account's groups: the one whose UUID is the query, else the one
// group whose name is exactly the query. Fails with "Group '%s' not found."
// or, for several groups of that name, before anything is changed.
Result<protocol::Group> GroupToDelete(const log::QZLogger& logger, const session::QzSession& session,
                                      std::string_view query);

}  // namespace qz::client::account
