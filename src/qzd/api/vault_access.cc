#include "qzd/api/vault_access.h"

#include "qz/protocol/vault_acl.h"
#include "qzd/api/error_reply.h"
#include "qzd/people/administrators.h"

namespace qz::qzd::api {

Result<std::vector<OpenableVault>> VaultsOpenableBy(store::ReadTx& tx, const store::UserRecord& user) {
  QZ_ASSIGN_OR_RETURN(auto visible, people::VisibleVaults(tx, user));
  std::vector<OpenableVault> out;
  out.reserve(visible.size());
  for (auto& v : visible) {
    OpenableVault openable{std::move(v), 0};
    for (const auto& entry : openable.seen) openable.acl |= entry.acl;
    out.push_back(std::move(openable));
  }
  return out;
}

Result<OpenableVault> VaultForUse(store::ReadTx& tx, const store::UserRecord& user, std::string_view vaultUUID,
                                  uint64_t needed) {
  QZ_ASSIGN_OR_RETURN(auto openable, VaultsOpenableBy(tx, user));
  for (auto& v : openable)
    if (v.vault.uuid == vaultUUID && (v.acl & needed) == needed) return std::move(v);
  return Refuse(403, "You do not have access to this vault.");
}

Result<store::VaultRecord> VaultToManage(store::ReadTx& tx, const store::UserRecord& user,
                                         std::string_view vaultUUID) {
  QZ_ASSIGN_OR_RETURN(bool administrator, people::IsAdministrator(tx, user));
  if (administrator) {
    QZ_ASSIGN_OR_RETURN(auto vault, tx.FindVault(vaultUUID));
    if (vault && vault->accountUUID == user.accountUUID) return std::move(*vault);
  }
  QZ_ASSIGN_OR_RETURN(auto managed, VaultForUse(tx, user, vaultUUID, protocol::kAclManage));
  return std::move(managed.vault);
}

}  // namespace qz::qzd::api
