// The vaults a user can open: those with an access entry for the user or
// for a group of which it is an active member.
#pragma once

#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

struct VisibleVault {
  store::VaultRecord vault;
  std::vector<store::VaultAccessRecord> all;   // every entry of the vault
  std::vector<store::VaultAccessRecord> seen;  // the user's own and its groups'
};

// In the order the account's vaults were stored.
Result<std::vector<VisibleVault>> VisibleVaults(store::ReadTx& tx, const store::UserRecord& user);

}  // namespace qz::qzd::people
