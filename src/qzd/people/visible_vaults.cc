#include "qzd/people/visible_vaults.h"

#include <set>
#include <string>

#include "qz/protocol/vault.h"

namespace qz::qzd::people {

using protocol::kAccessorGroup;
using protocol::kAccessorUser;

Result<std::vector<VisibleVault>> VisibleVaults(store::ReadTx& tx, const store::UserRecord& user) {
  std::set<std::string, std::less<>> groups;
  QZ_ASSIGN_OR_RETURN(auto memberships, tx.ListMemberships(user.uuid));
  for (const auto& m : memberships)
    if (m.state == store::kMembershipActive) groups.insert(m.groupUUID);
  auto seenBy = [&](const store::VaultAccessRecord& entry) {
    if (entry.accessorType == kAccessorUser) return entry.accessorUUID == user.uuid;
    return entry.accessorType == kAccessorGroup && groups.contains(entry.accessorUUID);
  };

  std::vector<VisibleVault> out;
  QZ_ASSIGN_OR_RETURN(auto vaults, tx.ListVaults(user.accountUUID));
  for (auto& vault : vaults) {
    VisibleVault v{std::move(vault), {}, {}};
    QZ_ASSIGN_OR_RETURN(v.all, tx.ListVaultAccess(v.vault.uuid));
    for (const auto& entry : v.all)
      if (seenBy(entry)) v.seen.push_back(entry);
    if (!v.seen.empty()) out.push_back(std::move(v));
  }
  return out;
}

}  // namespace qz::qzd::people
