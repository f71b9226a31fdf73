// Who holds a vault's key: access entries given and taken one at a time,
// and what happens to vaults when one of their accessors goes. Changes are
// refused as actor.h describes, having changed nothing, and each is
// recorded in the audit log.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qz/protocol/vault.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

// Adds the entries to the vault, for `granter`, whom the caller has found
// to manage the vault's access. Each entry must be for this vault, name an
// active user or active group of the vault's account that has no entry yet
// (409), hold no permission outside kAclAll, and carry the vault key
// encrypted to the accessor's current public key: a user's primary key
// set, a group's key ("encryptedBy" and the message's "kid" name it).
// Nobody grants to themselves, nor to a group they belong to more than
// they hold: the server cannot tell a vault key from junk, so such a grant
// would give the granter rights over items it may not touch. Anything else
// is refused with 403; an empty list with 400.
Status GrantVaultAccess(store::Tx& tx, const store::UserRecord& granter, const store::VaultRecord& vault,
                        const std::vector<protocol::VaultAccess>& entries, int64_t now);

// Deletes the user's own entry of the vault, for `revoker`, whom the caller
// has found to manage the vault's access. 403 for the revoker's own entry;
// 404 when the user has none; 409 when it is the vault's last entry, since
// nobody could open the vault any more.
Status RevokeUserVaultAccess(store::Tx& tx, const store::UserRecord& revoker, const store::VaultRecord& vault,
                             std::string_view userUUID, int64_t now);

// Deletes the access entries of the user or group ("user" or "group"); a
// vault left without any is deleted, since nobody can open it any more.
Status RemoveVaultAccess(store::Tx& tx, std::string_view accessorType, std::string_view accessorUUID);

}  // namespace qz::qzd::people
