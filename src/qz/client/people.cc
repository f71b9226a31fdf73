/*
 * Looks up users and groups in account records, calls the server's user and group endpoints, and
 * builds new groups with their keys. Lookups that return a pointer point into the record they were
 * given, so that record must outlive the pointer. UserToChange and GroupToDelete fetch the record
 * themselves and return copies. NewGroup joins the parts: it opens the signed-in user's key sets
 * and encrypts one fresh key set for the creator and for the recovery group, and CreateGroup sends
 * the result.
 */
#include "qz/client/people.h"

#include "qz/client/account.h"
#include "qz/client/key_sets.h"
#include "qz/client/unambiguous.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/unicode/case_folding.h"
#include "qz/url/escape.h"
#include "qz/uuid/uuid.h"

namespace qz::client {

// For a user Ann Lee, "ann lee" matches but "Ann" alone does not: the names are joined by one
// space and compared whole. UUID and e-mail are case-sensitive.
bool Match(const protocol::User& user, std::string_view query) {
  return query == user.UUID || query == user.Email ||
         unicode::EqualFold(query, user.FirstName + " " + user.LastName);
}

const protocol::User* FindUser(const protocol::AccountInfo& account, std::string_view query) {
  for (const auto& user : account.Users)
    if (Match(user, query)) return &user;
  return nullptr;
}

const protocol::Group* FindGroupByType(const protocol::AccountInfo& account, std::string_view type) {
  for (const auto& group : account.Groups)
    if (group.Type == type) return &group;
  return nullptr;
}

Result<crypto::jwk::PubKey> PublicKeyOf(const protocol::User& user) {
  // Checked before Key() so that the message can name the user.
  if (user.PubKey.e.empty() || user.PubKey.n.empty()) return Fail("User " + user.Email + " has no public key.");
  return user.PubKey.Key();
}

bool BelongsToGroup(const protocol::User& user, std::string_view groupUUID) {
  for (const auto& m : user.Memberships)
    if (m.GroupUUID == groupUUID) return true;
  return false;
}

bool HasAccessToVault(const protocol::User& user, std::string_view vaultUUID) {
  for (const auto& a : user.VaultAccess)
    if (a.VaultUUID == vaultUUID) return true;
  return false;
}

Result<protocol::User> GetUser(API& api, std::string_view userUUID, const std::vector<protocol::UserAttr>& attrs) {
  std::string names = JoinedNames(attrs);
  // Without attributes the request carries no query text at all, rather than an empty one.
  if (names.empty()) return api.Call<protocol::User>(protocol::kUser, {userUUID});
  return api.Call<protocol::User>(protocol::kUser, {userUUID}, {}, {names});
}

Result<std::optional<std::vector<protocol::PartialUser>>> GetUsers(API& api, std::string_view state,
                                                                   std::string_view type, std::string_view email) {
  // Characters with a meaning in a query are escaped first: a+b becomes a%2Bb, since a plain plus
  // would read as a space.
  std::string escapedEmail = url::QueryEscape(email);
  return api.Call<std::optional<std::vector<protocol::PartialUser>>>(protocol::kUsers, {}, {},
                                                                     {state, type, escapedEmail});
}

Status SuspendUser(API& api, const protocol::User& user) { return api.Call(protocol::kSuspend, {user.UUID}); }

Status ReactivateUser(API& api, const protocol::User& user) { return api.Call(protocol::kReactivate, {user.UUID}); }

Status DeleteUser(API& api, const protocol::User& user) { return api.Call(protocol::kPerson, {user.UUID}); }

Result<protocol::Group> GetGroup(API& api, std::string_view groupUUID, protocol::GroupAttrs attrs) {
  return api.Call<protocol::Group>(protocol::kGroup, {groupUUID}, {}, {protocol::Name(attrs)});
}

// The key set must already be encrypted for the member, as it is moved in unchanged. Both times
// are the same instant.
protocol::GroupMembership NewMembership(std::string_view groupUUID, std::string_view memberUUID, std::string_view role,
                                        protocol::EncryptedKeySet keyset, const json::Time& now) {
  protocol::GroupMembership membership;
  membership.GroupUUID = std::string(groupUUID);
  membership.MemberUUID = std::string(memberUUID);
  membership.CreatedAt = now;
  membership.UpdatedAt = now;
  membership.State = protocol::kMembershipActive;
  membership.Role = std::string(role);
  membership.Keyset = std::move(keyset);
  return membership;
}

// The new key set is encrypted twice, and groupKeys itself is dropped on return, so the caller
// gets the private part only in those two encrypted copies.
Result<protocol::Group> NewGroup(API& api, std::string_view name, std::string_view description) {
  QZ_ASSIGN_OR_RETURN(DecryptedKeySets keySets, GetKeySets(api));
  if (!keySets.Primary) return Fail(kNoMasterKeySet);
  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  QZ_ASSIGN_OR_RETURN(crypto::KeySet groupKeys, crypto::NewRandomKeySet());
  // Encrypted with the primary set's key pair, the first one that DecryptEncryptedKeySets opens.
  QZ_ASSIGN_OR_RETURN(protocol::EncryptedKeySet creatorCopy,
                      protocol::EncryptKeySetWithKeyPair(groupKeys, keySets.Primary->KeyPair));

  protocol::Group group;
  group.UUID = id.Short();
  group.Name = std::string(name);
  group.Type = protocol::kGroupTypeUser;
  group.Desc = std::string(description);
  group.CreatedAt = api.Now();
  group.UpdatedAt = api.Now();
  group.PubKey = crypto::jwk::PubKeyMsgFromPubKey(groupKeys.KeyPair.PublicKey());

  // One request serves two later steps: "me" gives the administrator's UUID, and the groups give
  // the recovery group's.
  QZ_ASSIGN_OR_RETURN(auto account, GetAccountInfo(api, {protocol::AccountAttr::kGroups, protocol::AccountAttr::kMe}));
  QZ_ASSIGN_OR_RETURN(protocol::User me, Me(account));
  group.Memberships.push_back(
      NewMembership(group.UUID, me.UUID, protocol::kRoleAdministrator, std::move(creatorCopy), api.Now()));

  // The account record is used only to find the recovery group's UUID; its public key comes from a
  // separate request for that part.
  const protocol::Group* recovery = FindGroupByType(account, protocol::kGroupTypeRecovery);
  if (!recovery) return Fail(kNoRecoveryKey);
  QZ_ASSIGN_OR_RETURN(protocol::Group withKey, GetGroup(api, recovery->UUID, protocol::GroupAttrs::kPubKey));
  if (!withKey.PubKey) return Fail(kNoRecoveryKey);
  QZ_ASSIGN_OR_RETURN(crypto::jwk::PubKey recoveryKey, withKey.PubKey->Key());
  QZ_ASSIGN_OR_RETURN(group.RecoverableGroupKeyset, protocol::EncryptKeySetWithPubKey(groupKeys, recoveryKey));
  return group;
}

Result<protocol::Group> CreateGroup(API& api, std::string_view name, std::string_view description) {
  QZ_ASSIGN_OR_RETURN(protocol::Group group, NewGroup(api, name, description));
  QZ_RETURN_IF_ERROR(api.Call(protocol::kCreateGroup, {}, group));
  // Reached only when the call succeeded; a failed call returns its error instead of the group.
  return group;
}

Status DeleteGroup(API& api, const protocol::Group& group) { return api.Call(protocol::kDeleteGroup, {group.UUID}); }

// A null pointer inside a successful result means no match, so callers test both the result and
// the pointer. The pointer refers into users.
Result<const protocol::User*> UnambiguousUser(const std::vector<protocol::User>& users, std::string_view query) {
  return SelectUnambiguous(
      users, query, [](const protocol::User& u) -> const std::string& { return u.UUID; },
      [](const protocol::User& u, std::string_view q) { return Match(u, q); }, AmbiguousUsers);
}

Result<const protocol::Group*> UnambiguousGroup(const std::vector<protocol::Group>& groups, std::string_view query) {
  return SelectUnambiguous(
      groups, query, [](const protocol::Group& g) -> const std::string& { return g.UUID; },
      [](const protocol::Group& g, std::string_view q) { return unicode::EqualFold(g.Name, q); }, AmbiguousGroups);
}

Result<protocol::User> UserToChange(API& api, std::string_view query) {
  QZ_ASSIGN_OR_RETURN(auto account, GetAccountInfo(api, {protocol::AccountAttr::kUsers}));
  QZ_ASSIGN_OR_RETURN(const protocol::User* user, UnambiguousUser(account.Users, query));
  if (!user) return Fail("User " + std::string(query) + " not found.");
  // Copied out because the pointer refers into the local account record, which ends with this
  // function.
  return *user;
}

// Names are compared exactly here, while UnambiguousGroup folds case: with groups Staff and staff,
// the query "staff" selects the second here but is ambiguous there.
Result<protocol::Group> GroupToDelete(API& api, std::string_view query) {
  QZ_ASSIGN_OR_RETURN(auto account, GetAccountInfo(api, {protocol::AccountAttr::kGroups}));
  QZ_ASSIGN_OR_RETURN(const protocol::Group* group,
                      SelectUnambiguous(
                          account.Groups, query, [](const protocol::Group& g) { return g.UUID; },
                          [](const protocol::Group& g, std::string_view q) { return g.Name == q; }, AmbiguousGroups));
  if (!group) return Fail("Group '" + std::string(query) + "' not found.");
  return *group;
}

}  // namespace qz::client
