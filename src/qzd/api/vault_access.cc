#include "qzd/api/vault_access.h"

#include "qz/protocol/vault_acl.h"
#include "qzd/api/error_reply.h"
#include "qzd/people/administrators.h"

namespace qz::qzd::api {
namespace {

OpenableVault openable(people::VisibleVault visible) {
  OpenableVault v{std::move(visible), 0};
  for (const auto& entry : v.seen) v.acl |= entry.acl;
  return v;
}

// The vault, when the user holds every bit of `needed` on it.
Result<std::optional<OpenableVault>> openableWith(store::ReadTx& tx, const store::UserRecord& user,
                                                  std::string_view vaultUUID, uint64_t needed) {
  QZ_ASSIGN_OR_RETURN(auto visible, people::FindVisibleVault(tx, user, vaultUUID));
  if (!visible) return std::nullopt;
  OpenableVault v = openable(std::move(*visible));
  if ((v.acl & needed) != needed) return std::nullopt;
  return v;
}

std::unexpected<Error> noAccess() { return Refuse(403, "You do not have access to this vault."); }

}  // namespace

Result<std::vector<OpenableVault>> VaultsOpenableBy(store::ReadTx& tx, const store::UserRecord& user) {
  QZ_ASSIGN_OR_RETURN(auto visible, people::VisibleVaults(tx, user));
  std::vector<OpenableVault> out;
  out.reserve(visible.size());
  for (auto& v : visible) out.push_back(openable(std::move(v)));
  return out;
}

Result<OpenableVault> VaultForUse(store::ReadTx& tx, const store::UserRecord& user, std::string_view vaultUUID,
                                  uint64_t needed) {
  QZ_ASSIGN_OR_RETURN(auto v, openableWith(tx, user, vaultUUID, needed));
  if (!v) return noAccess();
  return std::move(*v);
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
