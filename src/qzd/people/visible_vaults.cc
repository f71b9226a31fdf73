/*
 * Finds the vaults a user can open by matching each vault's access entries against the user and
 * the groups whose keys it holds. Both public functions build that group set before they call
 * seenBy and leave the decision to it, so the list and the single lookup agree.
 */
#include "qzd/people/visible_vaults.h"

#include <set>
#include <string>

#include "qz/protocol/vault.h"

namespace qz::qzd::people {
namespace {

using protocol::kAccessorGroup;
using protocol::kAccessorUser;

using GroupSet = std::set<std::string, std::less<>>;

// Memberships without keys are left out, so an entry for such a group does not make a vault
// visible.
Result<GroupSet> groupsWhoseKeysAreHeldBy(store::ReadTx& tx, const store::UserRecord& user) {
  GroupSet groups;
  QZ_ASSIGN_OR_RETURN(auto memberships, tx.ListMemberships(user.uuid));
  for (const auto& m : memberships)
    if (m.HoldsKeys()) groups.insert(m.groupUUID);
  return groups;
}

// The vault with the entries that concern the user; no value when none does.
Result<std::optional<VisibleVault>> seenBy(store::ReadTx& tx, const store::UserRecord& user, const GroupSet& groups,
                                           store::VaultRecord vault) {
  VisibleVault v{std::move(vault), {}, {}};
  // `vault` has been moved from by now, so the UUID is taken from the new struct.
  QZ_ASSIGN_OR_RETURN(v.all, tx.ListVaultAccess(v.vault.uuid));
  for (const auto& entry : v.all) {
    bool own = entry.accessorType == kAccessorUser && entry.accessorUUID == user.uuid;
    bool group = entry.accessorType == kAccessorGroup && groups.contains(entry.accessorUUID);
    if (own || group) v.seen.push_back(entry);
  }
  if (v.seen.empty()) return std::nullopt;
  return v;
}

}  // namespace

Result<std::vector<VisibleVault>> VisibleVaults(store::ReadTx& tx, const store::UserRecord& user) {
  // Read once and used for every vault in the loop.
  QZ_ASSIGN_OR_RETURN(GroupSet groups, groupsWhoseKeysAreHeldBy(tx, user));
  QZ_ASSIGN_OR_RETURN(auto vaults, tx.ListVaultsReachedBy(user.accountUUID, user.uuid));
  std::vector<VisibleVault> out;
  for (auto& vault : vaults) {
    QZ_ASSIGN_OR_RETURN(auto v, seenBy(tx, user, groups, std::move(vault)));
    if (v) out.push_back(std::move(*v));
  }
  return out;
}

Result<std::optional<VisibleVault>> FindVisibleVault(store::ReadTx& tx, const store::UserRecord& user,
                                                     std::string_view vaultUUID) {
  QZ_ASSIGN_OR_RETURN(auto vault, tx.FindVault(vaultUUID));
  // A vault of another account gets the same answer as one that does not exist.
  if (!vault || vault->accountUUID != user.accountUUID) return std::nullopt;
  QZ_ASSIGN_OR_RETURN(GroupSet groups, groupsWhoseKeysAreHeldBy(tx, user));
  return seenBy(tx, user, groups, std::move(*vault));
}

}  // namespace qz::qzd::people
