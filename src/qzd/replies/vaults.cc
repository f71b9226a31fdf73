/*
 * Converts access entries between store rows and protocol types, and vault rows into protocol
 * vaults. VaultOf takes two lists: all entries supply the accessor UUIDs and the count, while only
 * the seen ones go out in full with their encrypted vault keys.
 */
#include "qzd/replies/vaults.h"

#include "qz/json/writer.h"
#include "qzd/replies/key_sets.h"
#include "qzd/replies/time.h"

namespace qz::qzd::replies {

Result<protocol::VaultAccess> VaultAccessOf(const store::VaultAccessRecord& r) {
  protocol::VaultAccess a;
  a.VaultUUID = r.vaultUUID;
  a.AccessorType = r.accessorType;
  a.AccessorUUID = r.accessorUUID;
  a.AccessVersion = r.accessVersion;
  a.ACL = r.acl;
  a.LeaseTimeout = r.leaseTimeout;
  a.VaultKeySN = r.vaultKeySN;
  a.EncryptedBy = r.encryptedBy;
  QZ_ASSIGN_OR_RETURN(a.EncVaultKey, ReadStored<crypto::jwk::JwkMessage>(r.encVaultKeyJSON));
  return a;
}

Result<std::vector<protocol::VaultAccess>> VaultAccessOf(const std::vector<store::VaultAccessRecord>& records) {
  std::vector<protocol::VaultAccess> out;
  for (const auto& r : records) {
    // Resolves to the overload for one record; the first record that cannot be decoded fails the
    // list.
    QZ_ASSIGN_OR_RETURN(auto a, VaultAccessOf(r));
    out.push_back(std::move(a));
  }
  return out;
}

store::VaultAccessRecord VaultAccessRecordOf(const protocol::VaultAccess& entry) {
  store::VaultAccessRecord a;
  a.vaultUUID = entry.VaultUUID;
  a.accessorType = entry.AccessorType;
  a.accessorUUID = entry.AccessorUUID;
  a.accessVersion = entry.AccessVersion;
  a.acl = entry.ACL;
  a.leaseTimeout = entry.LeaseTimeout;
  a.vaultKeySN = entry.VaultKeySN;
  a.encryptedBy = entry.EncryptedBy;
  a.encVaultKeyJSON = json::Encode(entry.EncVaultKey);
  return a;
}

Result<protocol::Vault> VaultOf(const store::VaultRecord& r, const std::vector<store::VaultAccessRecord>& all,
                                const std::vector<store::VaultAccessRecord>& seen) {
  protocol::Vault v;
  v.UUID = r.uuid;
  v.Type = r.type;
  v.CreatedAt = TimeOf(r.createdAt);
  v.UpdatedAt = TimeOf(r.updatedAt);
  v.AttrVersion = r.attrVersion;
  v.ContentVersion = r.contentVersion;
  // A vault stored without attributes keeps the default EncAttrs, since empty text could not be
  // decoded.
  if (!r.encAttrsJSON.empty()) {
    QZ_ASSIGN_OR_RETURN(v.EncAttrs, ReadStored<crypto::jwk::JwkMessage>(r.encAttrsJSON));
  }
  v.ActiveItemCount = r.activeItemCount;
  v.ClientAccess = r.clientAccess;
  // Makes the list present even when no group has access; the push_back through the arrow below
  // needs it to exist.
  v.GroupUUIDs.emplace();
  for (const auto& entry : all) {
    if (entry.accessorType == protocol::kAccessorUser) v.UserUUIDs.push_back(entry.accessorUUID);
    if (entry.accessorType == protocol::kAccessorGroup) v.GroupUUIDs->push_back(entry.accessorUUID);
  }
  // Counts every entry: two users and one group give two UserUUIDs, one GroupUUIDs and a count of
  // 3.
  v.AccessorCount = static_cast<uint32_t>(all.size());
  QZ_ASSIGN_OR_RETURN(v.Access, VaultAccessOf(seen));
  return v;
}

}  // namespace qz::qzd::replies
