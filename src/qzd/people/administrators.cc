/*
 * An owner is known by type alone; anyone else needs a key-holding membership of the account's
 * owners group, so the administrator type by itself grants nothing here.
 */
#include "qzd/people/administrators.h"

namespace qz::qzd::people {

Result<bool> IsAdministrator(store::ReadTx& tx, const store::UserRecord& user) {
  if (user.type == store::kUserTypeOwner) return true;
  QZ_ASSIGN_OR_RETURN(auto owners, tx.FindGroupByType(user.accountUUID, store::kGroupTypeOwners));
  // Without an owners group only the account's owner administers it.
  if (!owners) return false;
  QZ_ASSIGN_OR_RETURN(auto memberships, tx.ListMemberships(user.uuid));
  for (const auto& m : memberships)
    if (m.groupUUID == owners->uuid && m.HoldsKeys()) return true;
  return false;
}

}  // namespace qz::qzd::people
