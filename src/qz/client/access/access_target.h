// What "add" and "remove" act on: a user, and one query that names either a
// vault or a group. Both are chosen as a change that hands out keys must
// be: a query equal to an object's UUID names it, else it must match only
// one object (unambiguous.h); a query that finds a vault and a group alike
// fails with a hint of the two commands that would name each.
#pragma once

#include <optional>
#include <string_view>

#include "qz/client/session/session.h"
#include "qz/client/vault/decrypted_vault.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/group.h"
#include "qz/protocol/user.h"

namespace qz::client::access {

// The command's verb and how its hint joins a user to a vault or group:
// "add" ... "to", "remove" ... "from".
struct AccessVerb {
  std::string_view command;
  std::string_view preposition;
};
inline constexpr AccessVerb kAdd{"add", "to"};
inline constexpr AccessVerb kRemove{"remove", "from"};

struct AccessTarget {
  // Fetched with its public key, memberships and vault access entries.
  protocol::User user;
  // The signed-in user with its memberships; asked for by "add" only.
  std::optional<protocol::User> me;
  // Exactly one of the two is set.
  std::optional<vault::DecryptedVault> vault;
  std::optional<protocol::Group> group;
};

// Reads the account (its users and groups, and "me" for "add"), finds the
// user (failing with "User %s not found"), fetches it whole, opens the
// vaults and looks the query up among them and among the groups. Fails
// with "No vault or group found with query %s" when neither matches.
// Sends nothing that changes the account.
Result<AccessTarget> FindAccessTarget(const log::QZLogger& logger, const session::QzSession& session,
                                      AccessVerb verb, std::string_view userQuery, std::string_view query);

}  // namespace qz::client::access
