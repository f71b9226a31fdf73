// What a user may do with a vault it can open (people::VisibleVaults): every
// permission bit (protocol/vault.h) of the entries that concern it, its own and
// those of the groups whose keys it holds, together. Being an administrator
// adds nothing here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/people/visible_vaults.h"
#include "qzd/store/store.h"

namespace qz::qzd::api {

struct OpenableVault : people::VisibleVault {
  // The permission bits of the entries in `seen`.
  uint64_t acl = 0;
};

// The vaults of the user's account that it can open, in stored order.
Result<std::vector<OpenableVault>> VaultsOpenableBy(store::ReadTx& tx, const store::UserRecord& user);

// The vault, when the user holds every bit of `needed` on it. Otherwise a
// 403 refusal, also for a vault that does not exist or belongs to another
// account: a refusal tells nothing about vaults the user cannot open.
Result<OpenableVault> VaultForUse(store::ReadTx& tx, const store::UserRecord& user, std::string_view vaultUUID,
                                  uint64_t needed);

// The vault, when the user may grant and revoke access to it and delete
// it: it holds kAclManage through its own entry or a group's whose keys it
// holds, and the vault is not another user's personal vault. Otherwise a
// 403 refusal, as VaultForUse gives.
Result<store::VaultRecord> VaultToManage(store::ReadTx& tx, const store::UserRecord& user,
                                         std::string_view vaultUUID);

// Whether VaultToManage would give the vault.
Result<bool> MayManage(store::ReadTx& tx, const store::UserRecord& user, std::string_view vaultUUID);

}  // namespace qz::qzd::api
