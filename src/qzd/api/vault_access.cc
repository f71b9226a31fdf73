#include "qzd/api/vault_access.h"

#include "qzd/api/error_reply.h"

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

}  // namespace qz::qzd::api
