// The groups of the account: fetching one, and making, sending and deleting
// a group with its keys.
#pragma once

#include <string_view>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/group.h"

namespace qz::client::account {

inline constexpr char kNoRecoveryKey[] = "Unable to retreive recovery group public key";
inline constexpr char kNoMasterKeySet[] = "Cannot find master keyset.";

// An active membership made now, in the role, holding the group's key set
// encrypted for the member.
protocol::GroupMembership NewMembership(std::string_view groupUUID, std::string_view memberUUID,
                                       std::string_view role, protocol::EncryptedKeySet keyset);

// The group with the part that `attrs` asks for.
Result<protocol::Group> GetGroup(const log::QZLogger& logger, const session::QzSession& session,
                                 std::string_view groupUUID, protocol::GroupAttrs attrs);

// A new group of type "U", built here with a new key set: the signed-in
// user holds it as the group's administrator, and the recovery group gets
// a copy. Only reads from the server; fails before anything is built when
// the key sets lack the primary set, the account record lacks "me", or the
// recovery group or its public key is missing.
Result<protocol::Group> NewGroup(const log::QZLogger& logger, const session::QzSession& session,
                                 std::string_view name, std::string_view description);

// NewGroup, sent to the server; returns the group as built.
Result<protocol::Group> CreateGroup(const log::QZLogger& logger, const session::QzSession& session,
                                    std::string_view name, std::string_view description);

Status DeleteGroup(const log::QZLogger& logger, const session::QzSession& session, const protocol::Group& group);

}  // namespace qz::client::account
