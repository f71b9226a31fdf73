/*
 * Adds one combined entry to VaultOf's result when the user has more than one entry for the vault.
 */
#include "qzd/replies/vaults_seen.h"

#include "qzd/replies/vaults.h"

namespace qz::qzd::replies {

Result<protocol::Vault> VaultSeenBy(std::string_view userUUID, const store::VaultRecord& vault,
                                    const std::vector<store::VaultAccessRecord>& all,
                                    const std::vector<store::VaultAccessRecord>& seen) {
  QZ_ASSIGN_OR_RETURN(protocol::Vault v, VaultOf(vault, all, seen));
  if (v.Access.size() > 1) {
    // Starts from the first entry, so a user with group entries alone still gets a vault key.
    protocol::VaultAccess combined = v.Access.front();
    for (const auto& access : v.Access)
      if (access.AccessorType == protocol::kAccessorUser && access.AccessorUUID == userUUID) combined = access;
    // Permissions add up: 0b001 and 0b110 combine to 0b111.
    for (const auto& access : v.Access) combined.ACL |= access.ACL;
    combined.AccessorType = protocol::kAccessorUser;
    combined.AccessorUUID = userUUID;
    v.CombinedAccess = std::move(combined);
  }
  return v;
}

}  // namespace qz::qzd::replies
