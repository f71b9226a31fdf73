// Creating and deleting groups, with the account's rules: only
// administrators do it, a new group must be well formed, and the recovery
// and owners groups stay. Each change is recorded in the audit log. See
// actor.h for how a change is refused.
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace qz::qzd::people
