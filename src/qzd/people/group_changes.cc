#include "qzd/people/group_changes.h"

#include <string>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qzd/audit/audit_log.h"
#include "qzd/people/vault_access.h"
#include "qzd/records/key_sets.h"

namespace qz::qzd::people {
namespace {

// Identifiers end up in paths and keys: printable, short and plain.
bool plainID(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

bool sealed(const crypto::jwk::JwkMessage& message) { return !message.kid.empty() && !message.data.empty(); }

// A key set copy that opens with the key `encryptedBy` names.
bool wellFormedCopy(const protocol::EncryptedKeySet& copy, std::string_view keySetUUID,
                    std::string_view encryptedBy) {
  return copy.UUID == keySetUUID && copy.EncryptedBy == encryptedBy && sealed(copy.EncSymKey) &&
         sealed(copy.EncPriKey);
}

Result<std::string> primaryKeySetOf(store::ReadTx& tx, std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto keySets, tx.ListKeySets(userUUID));
  for (const auto& k : keySets)
    if (k.encryptedBy == protocol::kEncryptedByMP) return k.uuid;
  return Fail("user " + std::string(userUUID) + " has no primary key set");
}

Result<std::string> recoveryKeyID(store::ReadTx& tx, std::string_view accountUUID) {
  QZ_ASSIGN_OR_RETURN(auto recovery, tx.FindGroupByType(accountUUID, store::kGroupTypeRecovery));
  if (!recovery) return Fail("account " + std::string(accountUUID) + " has no recovery group");
  QZ_ASSIGN_OR_RETURN(auto key, records::ReadStored<crypto::jwk::PubKeyMsg>(recovery->pubKeyJson));
  return key.kid;
}

Status checkNewGroup(store::ReadTx& tx, const store::UserRecord& creator, const protocol::Group& group) {
  if (!plainID(group.UUID)) return Malformed("The group needs a plain identifier.");
  if (group.Type != protocol::kGroupTypeUser) return Malformed("Only groups of type U can be created.");
  if (!group.PubKey || !plainID(group.PubKey->kid) || !group.PubKey->Key())
    return Malformed("The group needs its public key.");
  const std::string& keySetUUID = group.PubKey->kid;
  if (group.Memberships.size() != 1) return Malformed("A new group has its creator as its only member.");
  const protocol::GroupMembership& m = group.Memberships.front();
  if (m.GroupUUID != group.UUID || m.MemberUUID != creator.uuid || m.Role != protocol::kRoleAdministrator)
    return Malformed("A new group has its creator as its only member.");
  QZ_ASSIGN_OR_RETURN(std::string primary, primaryKeySetOf(tx, creator.uuid));
  if (!wellFormedCopy(m.Keyset, keySetUUID, primary))
    return Malformed("The creator's copy of the group's key set must be encrypted to its own key set.");
  QZ_ASSIGN_OR_RETURN(std::string recovery, recoveryKeyID(tx, creator.accountUUID));
  if (!wellFormedCopy(group.RecoverableGroupKeyset, keySetUUID, recovery))
    return Malformed("The group's key set must be encrypted to the recovery group's key.");

  QZ_ASSIGN_OR_RETURN(auto existing, tx.FindGroup(group.UUID));
  if (existing) return Conflict("A group with this identifier exists already.");
  QZ_ASSIGN_OR_RETURN(auto keySets, tx.ListKeySets(creator.uuid));
  for (const auto& k : keySets)
    if (k.uuid == keySetUUID) return Conflict("A key set with this identifier exists already.");
  return {};
}

}  // namespace

Status CreateGroup(store::Tx& tx, const store::UserRecord& creator, const protocol::Group& group, int64_t now) {
  QZ_RETURN_IF_ERROR(RequireAdministrator(tx, Actor::User(creator)));
  QZ_RETURN_IF_ERROR(checkNewGroup(tx, creator, group));

  store::GroupRecord record;
  record.uuid = group.UUID;
  record.accountUUID = creator.accountUUID;
  record.type = group.Type;
  record.name = group.Name;
  record.desc = group.Desc;
  record.state = store::kMembershipActive;
  record.pubKeyJson = json::Encode(*group.PubKey);
  record.recoverableKeysetJson = json::Encode(group.RecoverableGroupKeyset);
  record.createdAt = record.updatedAt = now;
  QZ_RETURN_IF_ERROR(tx.InsertGroup(record));
  const protocol::GroupMembership& m = group.Memberships.front();
  QZ_RETURN_IF_ERROR(tx.InsertKeySet(records::KeySetRecordOf(creator.uuid, m.Keyset, now)));
  QZ_RETURN_IF_ERROR(tx.InsertMembership(store::MembershipRecord{group.UUID, creator.uuid, m.Role,
                                                                 store::kMembershipActive, 0, m.Keyset.UUID, now,
                                                                 now}));
  return audit::Record(tx, creator.accountUUID, creator.uuid, now,
                       {audit::kCreate, audit::kGroup, group.UUID, group.Name});
}

Status DeleteGroup(store::Tx& tx, const Actor& actor, std::string_view groupUUID, int64_t now) {
  QZ_RETURN_IF_ERROR(RequireAdministrator(tx, actor));
  QZ_ASSIGN_OR_RETURN(auto group, tx.FindGroup(groupUUID));
  if (!group || !actor.Reaches(group->accountUUID)) return NotFound("Group not found.");
  if (group->type == store::kGroupTypeRecovery || group->type == store::kGroupTypeOwners)
    return Forbidden("The account's recovery and owners groups cannot be deleted.");

  QZ_ASSIGN_OR_RETURN(auto members, tx.ListGroupMembers(group->uuid));
  for (const auto& m : members)
    if (!m.keysetUUID.empty()) QZ_RETURN_IF_ERROR(tx.DeleteKeySet(m.memberUUID, m.keysetUUID));
  QZ_RETURN_IF_ERROR(RemoveVaultAccess(tx, protocol::kAccessorGroup, group->uuid));
  QZ_RETURN_IF_ERROR(tx.DeleteGroup(group->uuid));
  return audit::Record(tx, group->accountUUID, actor.UUID(), now,
                       {audit::kDelete, audit::kGroup, group->uuid, group->name});
}

}  // namespace qz::qzd::people
