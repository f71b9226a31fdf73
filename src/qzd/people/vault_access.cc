/*
 * Changes who can open a vault in three ways: by a checked list of grants, by revoking one user's
 * entry, and by removing an accessor from every vault it reaches. GrantVaultAccess first works out
 * through FindVisibleVault what the granter holds, then puts each entry through enlargesGranter
 * and checkGrant, and writes only once the whole list has passed. Refusals and store errors both
 * travel back as a Status, and all reads and writes go through the caller's transaction.
 */
#include "qzd/people/vault_access.h"

#include <algorithm>
#include <optional>
#include <string>

#include "qz/protocol/vault.h"
#include "qzd/audit/audit_log.h"
#include "qzd/people/actor.h"
#include "qzd/people/visible_vaults.h"
#include "qzd/replies/key_sets.h"
#include "qzd/replies/vaults.h"

namespace qz::qzd::people {
namespace {

// The ID of the key that a vault key for the accessor must be encrypted
// to; no value when the accessor is no active user or group of the account.
Result<std::optional<std::string>> currentKeyID(store::ReadTx& tx, std::string_view accountUUID,
                                                const protocol::VaultAccess& entry) {
  if (entry.AccessorType == protocol::kAccessorUser) {
    QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByUUID(entry.AccessorUUID));
    if (!user || user->accountUUID != accountUUID || user->state != store::kUserStateActive) return std::nullopt;
    QZ_ASSIGN_OR_RETURN(auto primary, replies::PrimaryKeySet(tx, user->uuid));
    // A user with no primary key set yields no value either, so checkGrant refuses it like an
    // unknown accessor.
    if (!primary) return std::nullopt;
    return primary->uuid;
  }
  if (entry.AccessorType == protocol::kAccessorGroup) {
    QZ_ASSIGN_OR_RETURN(auto group, tx.FindGroup(entry.AccessorUUID));
    if (!group || group->accountUUID != accountUUID || group->state != store::kGroupStateActive) return std::nullopt;
    QZ_ASSIGN_OR_RETURN(auto key, replies::ReadStored<crypto::jwk::PubKeyMsg>(group->pubKeyJSON));
    return key.kid;
  }
  return std::nullopt;
}

Result<bool> hasEntry(store::ReadTx& tx, std::string_view vaultUUID, std::string_view type, std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto entries, tx.ListVaultAccess(vaultUUID));
  for (const auto& e : entries)
    if (e.accessorType == type && e.accessorUUID == uuid) return true;
  return false;
}

// Whether the entry would give the granter rights it does not hold: an
// entry of its own, or a group's it belongs to with bits beyond `held`,
// what the granter's entries give it.
bool enlargesGranter(const store::UserRecord& granter, const std::vector<store::MembershipRecord>& memberships,
                     uint64_t held, const protocol::VaultAccess& entry) {
  if (entry.AccessorType == protocol::kAccessorUser) return entry.AccessorUUID == granter.uuid;
  if (entry.AccessorType != protocol::kAccessorGroup) return false;
  // Takes every listed membership, also one without keys, whose group's bits heldBy leaves out of
  // `held`.
  bool member = std::any_of(memberships.begin(), memberships.end(),
                            [&](const auto& m) { return m.groupUUID == entry.AccessorUUID; });
  // With `held` 0b0011, an ACL of 0b0110 leaves 0b0100 and is refused; an ACL of 0b0010 leaves 0
  // and passes.
  return member && (entry.ACL & ~held) != 0;
}

// The permission bits that the user holds on the vault (people::VisibleVaults).
Result<uint64_t> heldBy(store::ReadTx& tx, const store::UserRecord& user, std::string_view vaultUUID) {
  QZ_ASSIGN_OR_RETURN(auto visible, FindVisibleVault(tx, user, vaultUUID));
  // Stays 0 when the vault is not visible to the user, so a grant of any permission to one of its
  // own groups then counts as enlarging.
  uint64_t held = 0;
  if (visible)
    for (const auto& entry : visible->seen) held |= entry.acl;
  return held;
}

// Runs the checks in order and answers with the first that fails. The lookup for an existing entry
// comes last, so 409 is given only for an entry that is otherwise acceptable.
Status checkGrant(store::ReadTx& tx, const store::VaultRecord& vault, const protocol::VaultAccess& entry) {
  if (entry.VaultUUID != vault.uuid) return Forbidden("A grant must be for the vault it is sent to.");
  QZ_ASSIGN_OR_RETURN(auto keyID, currentKeyID(tx, vault.accountUUID, entry));
  if (!keyID) return Forbidden("A vault can be granted only to an active user or group of its account.");
  if (entry.ACL > protocol::kAclAll) return Forbidden("A grant holds only known permissions.");
  // Without the test for an empty ID, a stored key that has none would match an entry whose own
  // key names are empty too.
  if (keyID->empty() || entry.EncryptedBy != *keyID || entry.EncVaultKey.kid != *keyID ||
      entry.EncVaultKey.data.empty())
    return Forbidden("The vault key must be encrypted to the accessor's current public key.");
  QZ_ASSIGN_OR_RETURN(bool granted, hasEntry(tx, vault.uuid, entry.AccessorType, entry.AccessorUUID));
  if (granted) return Conflict("The accessor has access to this vault already.");
  return {};
}

}  // namespace

Status GrantVaultAccess(store::Tx& tx, const store::UserRecord& granter, const store::VaultRecord& vault,
                        const std::vector<protocol::VaultAccess>& entries, int64_t now) {
  if (entries.empty()) return Malformed("A grant needs an access entry.");
  QZ_ASSIGN_OR_RETURN(auto memberships, tx.ListMemberships(granter.uuid));
  QZ_ASSIGN_OR_RETURN(uint64_t held, heldBy(tx, granter, vault.uuid));
  // A refusal keeps what was stored before it: check every entry first.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (enlargesGranter(granter, memberships, held, entries[i]))
      return Forbidden("Nobody can grant access to themselves.");
    QZ_RETURN_IF_ERROR(checkGrant(tx, vault, entries[i]));
    // hasEntry sees only stored entries, and none of this list is stored yet, so repeats are
    // looked for here: in [user A, group G, user A] the third entry meets the first and the list
    // gets 409.
    for (size_t j = 0; j < i; ++j)
      if (entries[j].AccessorType == entries[i].AccessorType && entries[j].AccessorUUID == entries[i].AccessorUUID)
        return Conflict("A grant names each accessor once.");
  }
  for (const auto& entry : entries) {
    QZ_RETURN_IF_ERROR(tx.InsertVaultAccess(replies::VaultAccessRecordOf(entry)));
    QZ_RETURN_IF_ERROR(audit::Record(tx, vault.accountUUID, granter.uuid, now,
                                     {audit::kGrant, audit::kVault, vault.uuid, entry.AccessorType,
                                      entry.AccessorUUID}));
  }
  return {};
}

Status RevokeUserVaultAccess(store::Tx& tx, const store::UserRecord& revoker, const store::VaultRecord& vault,
                             std::string_view userUUID, int64_t now) {
  if (userUUID == revoker.uuid) return Forbidden("Nobody can revoke their own access.");
  QZ_ASSIGN_OR_RETURN(auto entries, tx.ListVaultAccess(vault.uuid));
  bool found = false;
  for (const auto& e : entries) found = found || (e.accessorType == protocol::kAccessorUser && e.accessorUUID == userUUID);
  if (!found) return NotFound("The user has no access to this vault.");
  // The user is known to have an entry by now, so a single entry must be the user's. Group entries
  // count as well: a vault can lose its last user while a group's entry remains.
  if (entries.size() == 1) return Conflict("The vault's last access entry cannot be removed.");
  QZ_RETURN_IF_ERROR(tx.DeleteVaultAccess(vault.uuid, protocol::kAccessorUser, userUUID));
  return audit::Record(tx, vault.accountUUID, revoker.uuid, now,
                       {audit::kRevoke, audit::kVault, vault.uuid, protocol::kAccessorUser, userUUID});
}

Status RemoveVaultAccess(store::Tx& tx, std::string_view accessorType, std::string_view accessorUUID) {
  // Read before the deletion, because afterwards no entry links the accessor to its vaults.
  QZ_ASSIGN_OR_RETURN(auto entries, tx.ListVaultAccessOf(accessorType, accessorUUID));
  QZ_RETURN_IF_ERROR(tx.DeleteVaultAccessOf(accessorType, accessorUUID));
  for (const auto& entry : entries) {
    // Lists what is left after the deletion: a vault shared with another accessor keeps that entry
    // and stays, while one held by this accessor alone comes back empty and is deleted.
    QZ_ASSIGN_OR_RETURN(auto others, tx.ListVaultAccess(entry.vaultUUID));
    if (others.empty()) QZ_RETURN_IF_ERROR(tx.DeleteVault(entry.vaultUUID));
  }
  return {};
}

}  // namespace qz::qzd::people
