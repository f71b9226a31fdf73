// Adding a user to a group and removing one. Adding hands the user the
// group's key set: opened here through the acting user's own membership of
// the group, and encrypted to the new member's public key.
#pragma once

#include <string_view>

#include "qz/client/account/key_sets.h"
#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/group.h"
#include "qz/protocol/user.h"

namespace qz::client::access {

// The membership of `user` (fetched with its public key) in the group, as
// a regular active member, with the group's key set encrypted to the user.
// The key set comes from the acting user's last membership of the group,
// opened with the primary key set. Fails when the key sets lack the
// primary set, when the acting user holds no membership of the group that
// opens, or when the user has no public key.
Result<protocol::GroupMembership> NewGroupMembership(const account::DecryptedKeySets& keySets,
                                                     const protocol::User& actingUser, const protocol::User& user,
                                                     const protocol::Group& group);

// Sends the membership (PATCH AddMemberToGroup, as a list of one) and
// returns it. The user must come with its public key and memberships: one
// who belongs to the group already fails with "%s already belongs to the
// group %s" (e-mail, group name), before anything is sent. The acting user
// (the signed-in one) must come with its memberships.
Result<protocol::GroupMembership> AddMemberToGroup(const log::QZLogger& logger, const session::QzSession& session,
                                                   const protocol::User& actingUser, const protocol::User& user,
                                                   const protocol::Group& group);

// Sends the removal (DELETE RemoveMemberFromGroup). The user must come with
// its memberships: one who does not belong fails with "%s is not a member
// of group %s" (e-mail, group UUID), before anything is sent.
Status RemoveMemberFromGroup(const log::QZLogger& logger, const session::QzSession& session,
                             const protocol::User& user, std::string_view groupUUID);

}  // namespace qz::client::access
