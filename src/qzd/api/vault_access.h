// Who may open a vault and what they may do with it. A user reaches a
// vault of its account through an access entry naming the user, or naming
// a group of which it is an active member; what it may do is every
// permission bit of those entries together (vault_acl.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::api {

struct OpenableVault {
  store::VaultRecord vault;
  // The vault's entries that concern the user, in stored order.
  std::vector<store::VaultAccessRecord> entries;
  // The permission bits of all of them.
  uint64_t acl = 0;
};

// The vaults of the user's account that it can open, in stored order.
Result<std::vector<OpenableVault>> VaultsOpenableBy(store::ReadTx& tx, const store::UserRecord& user);

// The vault, when the user holds every bit of `needed` on it. Otherwise a
// 403 refusal, also for a vault that does not exist or belongs to another
// account: a refusal tells nothing about vaults the user cannot open.
Result<OpenableVault> VaultForUse(store::ReadTx& tx, const store::UserRecord& user, std::string_view vaultUUID,
                                  uint64_t needed);

}  // namespace qz::qzd::api
