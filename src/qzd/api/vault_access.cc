#include "qzd/api/vault_access.h"

#include "qz/protocol/vault.h"
#include "qzd/api/error_reply.h"

namespace qz::qzd::api {
namespace {

constexpr char kPersonalVault[] = "P";

OpenableVault openable(people::VisibleVault visible) {
  OpenableVault v{std::move(visible), 0};
  for (const auto& entry : v.seen) v.acl |= entry.acl;
  return v;
}

// A personal vault belongs to the user of its first entry: provisioning
// stores that entry with the vault, and it stays first, since only that
// user manages the vault and nobody revokes their own entry.
bool someoneElsesPersonalVault(const OpenableVault& v, const store::UserRecord& user) {
  if (v.vault.type != kPersonalVault) return false;
  for (const auto& entry : v.all)
    if (entry.accessorType == protocol::kAccessorUser) return entry.accessorUUID != user.uuid;
  return true;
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
  QZ_ASSIGN_OR_RETURN(auto v, openableWith(tx, user, vaultUUID, protocol::kAclManage));
  if (!v) return noAccess();
  if (someoneElsesPersonalVault(*v, user)) return Refuse(403, "Only its owner manages a personal vault.");
  return std::move(v->vault);
}

Result<bool> MayManage(store::ReadTx& tx, const store::UserRecord& user, std::string_view vaultUUID) {
  QZ_ASSIGN_OR_RETURN(auto v, openableWith(tx, user, vaultUUID, protocol::kAclManage));
  return v && !someoneElsesPersonalVault(*v, user);
}

}  // namespace qz::qzd::api
