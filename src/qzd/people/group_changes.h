// Creating and deleting groups and changing their members, with the
// account's rules: only
// administrators do it, a new group must be well formed, and the recovery
// and owners groups stay. Each change is recorded in the audit log. See
// actor.h for how a change is refused.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qz/protocol/group.h"
#include "qzd/people/actor.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

// Stores a group that the creator built with its keys: of type "U", with
// its public key, with one membership, the creator's own as the group's
// administrator, whose key set copy is encrypted to the creator's primary
// key set, and with a recoverable copy encrypted to the recovery group's
// key. Anything else is refused with 400 (409 for a group or key set that
// exists already).
Status CreateGroup(store::Tx& tx, const store::UserRecord& creator, const protocol::Group& group, int64_t now);

// Deletes a group that users made, with its memberships, its members'
// copies of its key set and its access entries (a vault that nobody can
// open any more goes too).
Status DeleteGroup(store::Tx& tx, const Actor& actor, std::string_view groupUUID, int64_t now);

// Adds members to a group of the actor's account, as a member's client
// built them: each of this group, of an active user of the account who is
// no member yet (409), active, as a regular member or the group's
// administrator, and with the group's key set encrypted to the user's own
// key set. Nobody adds themselves: the server cannot tell a key set copy
// from junk, and the membership would carry the group's rights. Anything
// else is refused with 403, as is a group outside the actor's account; an
// empty list with 400.
Status AddMembers(store::Tx& tx, const Actor& actor, std::string_view groupUUID,
                  const std::vector<protocol::GroupMembership>& memberships, int64_t now);

// Removes a member from a group of the actor's account, with the member's
// copy of the group's key set. 404 when the user is no member; 409 for the
// last member who holds the key set, since nobody could hand it on.
Status RemoveMember(store::Tx& tx, const Actor& actor, std::string_view groupUUID, std::string_view memberUUID,
                    int64_t now);

}  // namespace qz::qzd::people
