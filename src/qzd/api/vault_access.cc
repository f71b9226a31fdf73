#include "qzd/api/vault_access.h"

#include <algorithm>
#include <string>

#include "qzd/api/error_reply.h"

namespace qz::qzd::api {
namespace {

constexpr char kNoAccess[] = "You do not have access to this vault.";

// The user itself and the groups it is an active member of.
struct Accessors {
  std::string userUUID;
  std::vector<std::string> groupUUIDs;

  bool Concerns(const store::VaultAccessRecord& entry) const {
    if (entry.accessorType == "user") return entry.accessorUUID == userUUID;
    if (entry.accessorType == "group")
      return std::find(groupUUIDs.begin(), groupUUIDs.end(), entry.accessorUUID) != groupUUIDs.end();
    return false;
  }
};

Result<Accessors> accessorsOf(store::ReadTx& tx, const store::UserRecord& user) {
  Accessors out{user.uuid, {}};
  QZ_ASSIGN_OR_RETURN(auto memberships, tx.ListMemberships(user.uuid));
  for (const auto& m : memberships)
    if (m.state == store::kMembershipActive) out.groupUUIDs.push_back(m.groupUUID);
  return out;
}

// The vault with the entries that concern the accessors; none when no entry does.
Result<std::optional<OpenableVault>> openable(store::ReadTx& tx, const Accessors& accessors,
                                              store::VaultRecord vault) {
  QZ_ASSIGN_OR_RETURN(auto entries, tx.ListVaultAccess(vault.uuid));
  OpenableVault out{std::move(vault), {}, 0};
  for (auto& entry : entries) {
    if (!accessors.Concerns(entry)) continue;
    out.acl |= entry.acl;
    out.entries.push_back(std::move(entry));
  }
  if (out.entries.empty()) return std::optional<OpenableVault>();
  return std::optional<OpenableVault>(std::move(out));
}

}  // namespace

Result<std::vector<OpenableVault>> VaultsOpenableBy(store::ReadTx& tx, const store::UserRecord& user) {
  QZ_ASSIGN_OR_RETURN(Accessors accessors, accessorsOf(tx, user));
  QZ_ASSIGN_OR_RETURN(auto vaults, tx.ListVaults(user.accountUUID));
  std::vector<OpenableVault> out;
  for (auto& vault : vaults) {
    QZ_ASSIGN_OR_RETURN(auto found, openable(tx, accessors, std::move(vault)));
    if (found) out.push_back(std::move(*found));
  }
  return out;
}

Result<OpenableVault> VaultForUse(store::ReadTx& tx, const store::UserRecord& user, std::string_view vaultUUID,
                                  uint64_t needed) {
  QZ_ASSIGN_OR_RETURN(auto vault, tx.FindVault(vaultUUID));
  if (!vault || vault->accountUUID != user.accountUUID) return Refuse(403, kNoAccess);
  QZ_ASSIGN_OR_RETURN(Accessors accessors, accessorsOf(tx, user));
  QZ_ASSIGN_OR_RETURN(auto found, openable(tx, accessors, std::move(*vault)));
  if (!found || (found->acl & needed) != needed) return Refuse(403, kNoAccess);
  return std::move(*found);
}

}  // namespace qz::qzd::api
