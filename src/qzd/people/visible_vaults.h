// The vaults a user can open: those with an access entry for the user or
// for a group whose keys it holds (MembershipRecord::HoldsKeys).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::people {

struct VisibleVault {
  store::VaultRecord vault;
  std::vector<store::VaultAccessRecord> all;   // every entry of the vault
  std::vector<store::VaultAccessRecord> seen;  // the user's own and its groups'
};

// In the order the account's vaults were stored. Only the vaults that have
// an entry for the user or one of its groups are read, so a user's requests
// cost the same however many vaults others hold.
Result<std::vector<VisibleVault>> VisibleVaults(store::ReadTx& tx, const store::UserRecord& user);

// The vault, when it is in the user's account and the user can open it; no
// value otherwise.
Result<std::optional<VisibleVault>> FindVisibleVault(store::ReadTx& tx, const store::UserRecord& user,
                                                     std::string_view vaultUUID);

}  // namespace qz::qzd::people
