// Suspending, reactivating and deleting users, with the account's rules:
// only administrators do it, nobody to the account's owner or to
// themselves, and each change is recorded in the audit log. See actor.h
// for how a change is refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "qz/error.h"
#include "qzd/people/actor.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

// A suspended user cannot sign in, and its sessions end now. Suspending a
// suspended user changes nothing.
Status SuspendUser(store::Tx& tx, const Actor& actor, std::string_view userUUID, int64_t now);

// Lets a suspended user sign in again. An active user stays as it is.
Status ReactivateUser(store::Tx& tx, const Actor& actor, std::string_view userUUID, int64_t now);

// Deletes a suspended user (409 for an active one) with everything that is
// its own: key sets, memberships, access entries, devices, sessions, second
// factors, and the vaults that nobody else can open.
Status DeleteUser(store::Tx& tx, const Actor& actor, std::string_view userUUID, int64_t now);

}  // namespace qz::qzd::people
