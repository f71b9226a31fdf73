/*
 * Builds the protocol's users, groups and memberships from store rows. Public key, memberships and
 * vault access are filled only when the parts flags ask for them and otherwise keep their
 * defaults. UserOf and GroupOf share membershipsOf, which hands each row to MembershipOf, and the
 * first error ends the whole conversion.
 */
#include "qzd/replies/people.h"

#include "qzd/replies/key_sets.h"
#include "qzd/replies/time.h"
#include "qzd/replies/vaults.h"

namespace qz::qzd::replies {
namespace {

// A user without a primary key set gets an empty public key, not an error.
Result<crypto::jwk::PubKeyMsg> primaryPubKey(store::ReadTx& tx, std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto primary, PrimaryKeySet(tx, userUUID));
  if (!primary) return crypto::jwk::PubKeyMsg{};
  return ReadStored<crypto::jwk::PubKeyMsg>(primary->pubKeyJSON);
}

Result<std::vector<protocol::GroupMembership>> membershipsOf(store::ReadTx& tx,
                                                             const std::vector<store::MembershipRecord>& stored) {
  std::vector<protocol::GroupMembership> out;
  for (const auto& m : stored) {
    // MembershipOf lists the member's key sets afresh for each membership that names one, so the
    // number of reads grows with the list.
    QZ_ASSIGN_OR_RETURN(auto membership, MembershipOf(tx, m));
    out.push_back(std::move(membership));
  }
  return out;
}

}  // namespace

Result<protocol::User> UserOf(store::ReadTx& tx, const store::UserRecord& r, UserParts parts) {
  protocol::User u;
  u.UUID = r.uuid;
  u.CreatedAt = TimeOf(r.createdAt);
  u.UpdatedAt = TimeOf(r.updatedAt);
  u.LastAuthAt = TimeOf(r.lastAuthAt);
  u.Email = r.email;
  u.FirstName = r.firstName;
  u.LastName = r.lastName;
  u.AttrVersion = 1;
  u.KeysetVersion = r.keysetVersion;
  u.State = r.state;
  u.Type = r.type;
  u.Language = "en";
  u.AccountKeyFormat = r.keyFormat;
  u.AccountKeyUUID = r.keyID;
  if (parts.pubKey) {
    QZ_ASSIGN_OR_RETURN(u.PubKey, primaryPubKey(tx, r.uuid));
  }
  if (parts.memberships) {
    QZ_ASSIGN_OR_RETURN(auto stored, tx.ListMemberships(r.uuid));
    QZ_ASSIGN_OR_RETURN(u.Memberships, membershipsOf(tx, stored));
  }
  if (parts.vaultAccess) {
    // Entries for the user itself; access through a group is not included.
    QZ_ASSIGN_OR_RETURN(auto stored, tx.ListVaultAccessOf(protocol::kAccessorUser, r.uuid));
    QZ_ASSIGN_OR_RETURN(u.VaultAccess, VaultAccessOf(stored));
  }
  return u;
}

protocol::PartialUser PartialUserOf(const store::UserRecord& r) {
  return protocol::PartialUser{r.uuid, r.firstName, r.lastName, r.email, ""};
}

Result<protocol::Group> GroupOf(store::ReadTx& tx, const store::GroupRecord& r, GroupParts parts) {
  protocol::Group g;
  g.UUID = r.uuid;
  g.Type = r.type;
  g.Name = r.name;
  g.Desc = r.desc;
  g.CreatedAt = TimeOf(r.createdAt);
  g.UpdatedAt = TimeOf(r.updatedAt);
  g.AttrVersion = r.attrVersion;
  g.State = r.state;
  g.Permissions = r.permissions;
  // Read whatever the parts say, so a row whose recoverable key set cannot be decoded fails every
  // call.
  QZ_ASSIGN_OR_RETURN(g.RecoverableGroupKeyset, ReadStored<protocol::EncryptedKeySet>(r.recoverableKeysetJSON));
  // The text null marks a group without a public key; skipping it leaves PubKey at its default.
  if (parts.pubKey && r.pubKeyJSON != "null") {
    QZ_ASSIGN_OR_RETURN(g.PubKey, ReadStored<crypto::jwk::PubKeyMsg>(r.pubKeyJSON));
  }
  if (parts.memberships) {
    QZ_ASSIGN_OR_RETURN(auto stored, tx.ListGroupMembers(r.uuid));
    QZ_ASSIGN_OR_RETURN(g.Memberships, membershipsOf(tx, stored));
  }
  if (parts.vaultAccess) {
    QZ_ASSIGN_OR_RETURN(auto stored, tx.ListVaultAccessOf(protocol::kAccessorGroup, r.uuid));
    QZ_ASSIGN_OR_RETURN(g.VaultAccess, VaultAccessOf(stored));
  }
  return g;
}

Result<protocol::GroupMembership> MembershipOf(store::ReadTx& tx, const store::MembershipRecord& r) {
  protocol::GroupMembership m;
  m.GroupUUID = r.groupUUID;
  m.MemberUUID = r.memberUUID;
  m.CreatedAt = TimeOf(r.createdAt);
  m.UpdatedAt = TimeOf(r.updatedAt);
  m.Version = r.version;
  m.State = r.state;
  m.Role = r.role;
  // A membership that names no key set skips the lookup.
  if (r.keysetUUID.empty()) return m;
  QZ_ASSIGN_OR_RETURN(auto keySets, tx.ListKeySets(r.memberUUID));
  // The copy is sought among the member's own key sets. If none has that UUID, Keyset stays at its
  // default and no error is raised.
  for (const auto& k : keySets) {
    if (k.uuid == r.keysetUUID) {
      QZ_ASSIGN_OR_RETURN(m.Keyset, EncryptedKeySetOf(k));
    }
  }
  return m;
}

}  // namespace qz::qzd::replies
