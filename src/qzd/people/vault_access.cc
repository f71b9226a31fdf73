#include "qzd/people/vault_access.h"

namespace qz::qzd::people {

Status RemoveVaultAccess(store::Tx& tx, std::string_view accessorType, std::string_view accessorUUID) {
  QZ_ASSIGN_OR_RETURN(auto entries, tx.ListVaultAccessOf(accessorType, accessorUUID));
  QZ_RETURN_IF_ERROR(tx.DeleteVaultAccessOf(accessorType, accessorUUID));
  for (const auto& entry : entries) {
    QZ_ASSIGN_OR_RETURN(auto others, tx.ListVaultAccess(entry.vaultUUID));
    if (others.empty()) QZ_RETURN_IF_ERROR(tx.DeleteVault(entry.vaultUUID));
  }
  return {};
}

}  // namespace qz::qzd::people
