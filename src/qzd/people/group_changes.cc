/*
 * Changes an account's groups inside the caller's transaction. Each public function first requires
 * an administrator, then checks the request against the store, and only then writes and records
 * audit events. The check helpers read through a ReadTx, so a refusal from them leaves nothing
 * half done. A group's key set is identified by the kid of the group's public key, and each
 * member's copy is a key set record under that member, named by the membership's keysetUUID; the
 * two are therefore added and removed together.
 */
#include "qzd/people/group_changes.h"

#include <string>

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qzd/audit/audit_log.h"
#include "qzd/people/vault_access.h"
#include "qzd/replies/key_sets.h"

namespace qz::qzd::people {
namespace {

// Identifiers end up in paths and keys: printable, short and plain.
bool plainID(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  // The cast must stay: isalnum is undefined for negative values, which bytes above 0x7F have
  // where char is signed.
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// Tells only that a key is named and ciphertext is present; the ciphertext itself is not examined.
bool sealed(const crypto::jwk::JwkMessage& message) { return !message.kid.empty() && !message.data.empty(); }

// A key set copy that opens with the key `encryptedBy` names.
bool wellFormedCopy(const protocol::EncryptedKeySet& copy, std::string_view keySetUUID,
                    std::string_view encryptedBy) {
  return copy.UUID == keySetUUID && copy.EncryptedBy == encryptedBy && sealed(copy.EncSymKey) &&
         sealed(copy.EncPriKey);
}

// A missing primary key set is a failure here, not a refusal, because the creator is expected to
// have one. checkNewMember calls replies::PrimaryKeySet itself, so that the same gap in an invited
// user becomes a refusal.
Result<std::string> primaryKeySetOf(store::ReadTx& tx, std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto primary, replies::PrimaryKeySet(tx, userUUID));
  if (!primary) return Fail("user " + std::string(userUUID) + " has no primary key set");
  return primary->uuid;
}

// The kid of the recovery group's stored public key is the value that a new group's recoverable
// copy must give as EncryptedBy.
Result<std::string> recoveryKeyID(store::ReadTx& tx, std::string_view accountUUID) {
  QZ_ASSIGN_OR_RETURN(auto recovery, tx.FindGroupByType(accountUUID, store::kGroupTypeRecovery));
  if (!recovery) return Fail("account " + std::string(accountUUID) + " has no recovery group");
  QZ_ASSIGN_OR_RETURN(auto key, replies::ReadStored<crypto::jwk::PubKeyMsg>(recovery->pubKeyJSON));
  return key.kid;
}

// The group, when it is in the actor's account; a refusal tells nothing of
// groups elsewhere.
Result<store::GroupRecord> groupToChange(store::ReadTx& tx, const Actor& actor, std::string_view groupUUID) {
  QZ_ASSIGN_OR_RETURN(auto group, tx.FindGroup(groupUUID));
  if (!group || !actor.Reaches(group->accountUUID)) return Forbidden("You may not change this group.");
  return std::move(*group);
}

// Compares one membership with the store. Clashes between memberships of the same request are left
// to AddMembers. The groupKeyID is the kid of the group's stored public key, which the member's
// copy must have as its UUID.
Status checkNewMember(store::ReadTx& tx, const store::GroupRecord& group, std::string_view groupKeyID,
                      const protocol::GroupMembership& m) {
  if (m.GroupUUID != group.uuid) return Forbidden("A membership must be of the group it is sent to.");
  QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByUUID(m.MemberUUID));
  // An unknown user, one of another account and an inactive one all get the same answer, so the
  // actor learns nothing of users elsewhere.
  if (!user || user->accountUUID != group.accountUUID || user->state != store::kUserStateActive)
    return Forbidden("Only active users of the group's account can join it.");
  if (m.State != protocol::kMembershipActive ||
      (m.Role != protocol::kRoleMember && m.Role != protocol::kRoleAdministrator))
    return Forbidden("A new membership is active, of a member or the group's administrator.");
  QZ_ASSIGN_OR_RETURN(auto primary, replies::PrimaryKeySet(tx, user->uuid));
  // A user without a primary key set is refused too, since there is no key that the copy could be
  // encrypted to.
  if (!primary || !wellFormedCopy(m.Keyset, groupKeyID, primary->uuid))
    return Forbidden("The group's key set must be encrypted to the member's current public key.");
  QZ_ASSIGN_OR_RETURN(auto memberships, tx.ListMemberships(user->uuid));
  for (const auto& held : memberships)
    if (held.groupUUID == group.uuid) return Conflict("The user is a member of the group already.");
  // Memberships and key set copies are separate records, so a user without the membership could
  // still hold the copy. AddMembers would then insert a second one under the same user and
  // identifier.
  QZ_ASSIGN_OR_RETURN(auto keySets, tx.ListKeySets(user->uuid));
  for (const auto& k : keySets)
    if (k.uuid == groupKeyID) return Conflict("The user holds the group's key set already.");
  return {};
}

// Checks the request's own form first and asks the store last whether the identifiers are free.
// CreateGroup relies on the result: it dereferences PubKey and takes the first membership without
// testing either again.
Status checkNewGroup(store::ReadTx& tx, const store::UserRecord& creator, const protocol::Group& group) {
  if (!plainID(group.UUID)) return Malformed("The group needs a plain identifier.");
  if (group.Type != protocol::kGroupTypeUser) return Malformed("Only groups of type U can be created.");
  // Must come before the kid is read below, since PubKey may be absent. The kid has to be a plain
  // identifier because it becomes the UUID of the group's key set.
  if (!group.PubKey || !plainID(group.PubKey->kid) || !group.PubKey->Key())
    return Malformed("The group needs its public key.");
  const std::string& keySetUUID = group.PubKey->kid;
  // This also makes front() valid, which is undefined on an empty vector.
  if (group.Memberships.size() != 1) return Malformed("A new group has its creator as its only member.");
  const protocol::GroupMembership& m = group.Memberships.front();
  if (m.GroupUUID != group.UUID || m.MemberUUID != creator.uuid || m.Role != protocol::kRoleAdministrator)
    return Malformed("A new group has its creator as its only member.");
  QZ_ASSIGN_OR_RETURN(std::string primary, primaryKeySetOf(tx, creator.uuid));
  // With a group key k1, a creator's primary key set p1 and a recovery key r1, this copy must have
  // UUID k1 and EncryptedBy p1, and the recoverable copy below UUID k1 and EncryptedBy r1.
  if (!wellFormedCopy(m.Keyset, keySetUUID, primary))
    return Malformed("The creator's copy of the group's key set must be encrypted to its own key set.");
  QZ_ASSIGN_OR_RETURN(std::string recovery, recoveryKeyID(tx, creator.accountUUID));
  if (!wellFormedCopy(group.RecoverableGroupKeyset, keySetUUID, recovery))
    return Malformed("The group's key set must be encrypted to the recovery group's key.");

  QZ_ASSIGN_OR_RETURN(auto existing, tx.FindGroup(group.UUID));
  if (existing) return Conflict("A group with this identifier exists already.");
  // Several users holding key sets with one UUID is normal, as each member of a group has a copy.
  // Only the creator's are searched, since the new copy is stored under the creator.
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
  record.pubKeyJSON = json::Encode(*group.PubKey);
  record.recoverableKeysetJSON = json::Encode(group.RecoverableGroupKeyset);
  record.createdAt = record.updatedAt = now;
  QZ_RETURN_IF_ERROR(tx.InsertGroup(record));
  const protocol::GroupMembership& m = group.Memberships.front();
  // The copy is stored under the creator, and the membership below names it by UUID. RemoveMember
  // and DeleteGroup follow that link to find the copy again.
  QZ_RETURN_IF_ERROR(tx.InsertKeySet(replies::KeySetRecordOf(creator.uuid, m.Keyset, now)));
  QZ_RETURN_IF_ERROR(tx.InsertMembership(store::MembershipRecord{group.UUID, creator.uuid, m.Role,
                                                                 store::kMembershipActive, 0, m.Keyset.UUID, now,
                                                                 now}));
  return audit::Record(tx, creator.accountUUID, creator.uuid, now,
                       {audit::kCreate, audit::kGroup, group.UUID, group.Name});
}

Status AddMembers(store::Tx& tx, const Actor& actor, std::string_view groupUUID,
                  const std::vector<protocol::GroupMembership>& memberships, int64_t now) {
  QZ_RETURN_IF_ERROR(RequireAdministrator(tx, actor));
  QZ_ASSIGN_OR_RETURN(store::GroupRecord group, groupToChange(tx, actor, groupUUID));
  // An empty list would otherwise pass through both loops and be reported as a success.
  if (memberships.empty()) return Malformed("A membership change needs a membership.");
  QZ_ASSIGN_OR_RETURN(auto groupKey, replies::ReadStored<crypto::jwk::PubKeyMsg>(group.pubKeyJSON));
  // A refusal keeps what was stored before it: check every membership first.
  for (size_t i = 0; i < memberships.size(); ++i) {
    QZ_RETURN_IF_ERROR(checkNewMember(tx, group, groupKey.kid, memberships[i]));
    if (actor.Is(memberships[i].MemberUUID)) return Forbidden("Nobody can add themselves to a group.");
    // Nothing is inserted during this loop, so checkNewMember cannot see a user named twice. For
    // the members u1, u2, u1 the third (i = 2) meets the first (j = 0) and the whole change is
    // refused.
    for (size_t j = 0; j < i; ++j)
      if (memberships[j].MemberUUID == memberships[i].MemberUUID) return Conflict("A change names each member once.");
  }
  for (const auto& m : memberships) {
    QZ_RETURN_IF_ERROR(tx.InsertKeySet(replies::KeySetRecordOf(m.MemberUUID, m.Keyset, now)));
    QZ_RETURN_IF_ERROR(tx.InsertMembership(
        store::MembershipRecord{group.uuid, m.MemberUUID, m.Role, store::kMembershipActive, 0, m.Keyset.UUID, now, now}));
    QZ_RETURN_IF_ERROR(audit::Record(tx, group.accountUUID, actor.UUID(), now,
                                     {audit::kAddMember, audit::kGroup, group.uuid, group.name, m.MemberUUID}));
  }
  return {};
}

Status RemoveMember(store::Tx& tx, const Actor& actor, std::string_view groupUUID, std::string_view memberUUID,
                    int64_t now) {
  QZ_RETURN_IF_ERROR(RequireAdministrator(tx, actor));
  QZ_ASSIGN_OR_RETURN(store::GroupRecord group, groupToChange(tx, actor, groupUUID));
  QZ_ASSIGN_OR_RETURN(auto members, tx.ListGroupMembers(group.uuid));
  // Points into members, so that list must stay alive and unchanged until the audit event is
  // recorded.
  const store::MembershipRecord* leaving = nullptr;
  int keyHolders = 0;
  for (const auto& m : members) {
    if (m.memberUUID == memberUUID) leaving = &m;
    if (m.HoldsKeys()) ++keyHolders;
  }
  if (!leaving) return NotFound("The user is not a member of the group.");
  // With two key holders the count is 2 and either may leave; the one who stays then makes the
  // count 1 and is refused. A member without keys can leave at any count.
  if (leaving->HoldsKeys() && keyHolders == 1)
    return Conflict("The group's last member who holds its keys cannot be removed.");
  QZ_RETURN_IF_ERROR(tx.DeleteMembership(group.uuid, leaving->memberUUID));
  // A membership may have no key set copy, in which case there is nothing more to delete.
  if (!leaving->keysetUUID.empty()) QZ_RETURN_IF_ERROR(tx.DeleteKeySet(leaving->memberUUID, leaving->keysetUUID));
  return audit::Record(tx, group.accountUUID, actor.UUID(), now,
                       {audit::kRemoveMember, audit::kGroup, group.uuid, group.name, leaving->memberUUID});
}

Status DeleteGroup(store::Tx& tx, const Actor& actor, std::string_view groupUUID, int64_t now) {
  QZ_RETURN_IF_ERROR(RequireAdministrator(tx, actor));
  QZ_ASSIGN_OR_RETURN(auto group, tx.FindGroup(groupUUID));
  // Unlike groupToChange, this answers NotFound, and does so alike for a missing group and one out
  // of the actor's reach.
  if (!group || !actor.Reaches(group->accountUUID)) return NotFound("Group not found.");
  // Other code depends on both: CreateGroup needs the recovery group's key for every new group,
  // and IsAdministrator finds administrators other than the owner through the owners group.
  if (group->type == store::kGroupTypeRecovery || group->type == store::kGroupTypeOwners)
    return Forbidden("The account's recovery and owners groups cannot be deleted.");

  // The memberships lead to the members' key set copies, so they must be read before DeleteGroup
  // removes them.
  QZ_ASSIGN_OR_RETURN(auto members, tx.ListGroupMembers(group->uuid));
  for (const auto& m : members)
    if (!m.keysetUUID.empty()) QZ_RETURN_IF_ERROR(tx.DeleteKeySet(m.memberUUID, m.keysetUUID));
  QZ_RETURN_IF_ERROR(RemoveVaultAccess(tx, protocol::kAccessorGroup, group->uuid));
  QZ_RETURN_IF_ERROR(tx.DeleteGroup(group->uuid));
  // The record read above still supplies the name and account, though the stored group is gone.
  return audit::Record(tx, group->accountUUID, actor.UUID(), now,
                       {audit::kDelete, audit::kGroup, group->uuid, group->name});
}

}  // namespace qz::qzd::people
