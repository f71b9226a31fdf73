/*
 * Finds the user and the vault or group that a command names, then grants or withdraws access.
 * FindAccessTarget loads the user with the attributes that the add and remove functions check
 * before they send anything. A grant is built first, with the keys encrypted to the user's public
 * key, and then passed to the API, whereas a removal passes only UUIDs. Each step returns its
 * error at once, so the steps after it do not run.
 */
#include "qz/client/access.h"

#include <string>
#include <vector>

#include "qz/client/account.h"
#include "qz/client/people.h"
#include "qz/protocol/vault.h"

namespace qz::client {
namespace {

using protocol::AccountAttr;
using protocol::UserAttr;

// The hint line for one of the two objects, e.g. "To add Robin to the
// Payroll vault, run: qz add robin@example.com <uuid>".
std::string hint(AccessVerb verb, const protocol::User& user, std::string_view name, std::string_view kind,
                 std::string_view userQuery, std::string_view uuid) {
  // The query that matched both objects is replaced by a UUID to tell them apart. The user's query
  // is repeated as typed, since it has already found one user.
  std::string command(verb.command);
  return "To " + command + " " + user.FirstName + " " + std::string(verb.preposition) + " the " + std::string(name) +
         " " + std::string(kind) + ", run: qz " + command + " " + std::string(userQuery) + " " + std::string(uuid);
}

// The acting user's copy of the group's key set: the last of its
// memberships of the group.
const protocol::GroupMembership* ownMembership(const protocol::User& actingUser, std::string_view groupUUID) {
  // The loop runs on after a match, so a later membership replaces an earlier one. The result
  // points into actingUser.Memberships and is valid only as long as that list; it is null when
  // there is no match.
  const protocol::GroupMembership* found = nullptr;
  for (const auto& m : actingUser.Memberships)
    if (m.GroupUUID == groupUUID) found = &m;
  return found;
}

}  // namespace

Result<AccessTarget> FindAccessTarget(API& api, AccessVerb verb, std::string_view userQuery, std::string_view query) {
  std::vector<AccountAttr> attrs{AccountAttr::kUsers, AccountAttr::kGroups};
  // The verb is recognised by its text. Any command other than "add" leaves target.me empty.
  const bool adding = verb.command == kAdd.command;
  if (adding) attrs.push_back(AccountAttr::kMe);
  QZ_ASSIGN_OR_RETURN(protocol::AccountInfo account, GetAccountInfo(api, attrs));
  QZ_ASSIGN_OR_RETURN(const protocol::User* listed, UnambiguousUser(account.Users, userQuery));
  // Null means that nobody matched, which is separate from the errors the macro above has already
  // returned.
  if (!listed) return Fail("User " + std::string(userQuery) + " not found");

  AccessTarget target;
  if (adding) {
    // Me needs the kMe attribute, which was requested only for "add", so both places must test the
    // same condition.
    QZ_ASSIGN_OR_RETURN(target.me, Me(account));
  }
  QZ_ASSIGN_OR_RETURN(DecryptedKeySets keySets, GetKeySets(api));
  // The listed entry supplies only the UUID. The record fetched here carries the public key for
  // grants, and the memberships and vault access that the add and remove functions check.
  QZ_ASSIGN_OR_RETURN(target.user,
                      GetUser(api, listed->UUID, {UserAttr::kPubKey, UserAttr::kGroups, UserAttr::kVaultAccess}));

  // Opening the vaults takes the key sets, so those must have been fetched by now.
  QZ_ASSIGN_OR_RETURN(auto vaults, GetAllVaults(api, keySets.KeySets));
  QZ_ASSIGN_OR_RETURN(const DecryptedVault* foundVault, UnambiguousVault(vaults, query));
  // Both lookups finish before either result is used; stopping at a found vault would hide a group
  // that matches the same query.
  QZ_ASSIGN_OR_RETURN(const protocol::Group* foundGroup, UnambiguousGroup(account.Groups, query));

  if (foundVault && foundGroup)
    return Fail("Group " + foundGroup->Name + " and vault " + foundVault->Attrs.Name + " found.\n\n" +
                hint(verb, target.user, foundGroup->Name, "group", userQuery, foundGroup->UUID) + "\n\n" +
                hint(verb, target.user, foundVault->Attrs.Name, "vault", userQuery, foundVault->Vault.UUID));
  if (foundVault) {
    // Copies the object, because the pointer leads into a local list that ends with this function.
    target.vault = *foundVault;
  } else if (foundGroup) {
    target.group = *foundGroup;
  } else {
    return Fail("No vault or group found with query " + std::string(query));
  }
  return target;
}

Result<protocol::VaultAccess> NewUserVaultAccess(const DecryptedVault& vault, const protocol::User& user) {
  // Taking the public key first makes a user without one fail before any encryption.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::PubKey key, PublicKeyOf(user));
  return NewVaultAccess(vault, protocol::kAccessorUser, user.UUID, protocol::kAclAll, key);
}

Result<protocol::VaultAccess> AddUserVaultAccess(API& api, const protocol::User& user, const DecryptedVault& vault) {
  // This check sees only the entries loaded with the user, so a user fetched without its vault
  // access would pass as having none.
  if (HasAccessToVault(user, vault.Vault.UUID))
    return Fail(user.Email + " already has access to vault " + vault.Vault.UUID);
  QZ_ASSIGN_OR_RETURN(protocol::VaultAccess entry, NewUserVaultAccess(vault, user));
  // The fingerprint comes before the call, so a key that yields none stops the grant. The log line
  // is written even if the call then fails.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::Fingerprint fingerprint, user.PubKey.Fingerprint());
  api.Log().LogInfo("Vault " + vault.Vault.UUID + " encrypted to " + user.UUID + " using " + fingerprint.legible);
  QZ_RETURN_IF_ERROR(
      api.Call(protocol::kAddUserVaultAccess, {vault.Vault.UUID}, protocol::VaultAccessRequest{{entry}}));
  return entry;
}

Status RemoveUserVaultAccess(API& api, const protocol::User& user, const DecryptedVault& vault) {
  if (!HasAccessToVault(user, vault.Vault.UUID))
    return Fail(user.Email + " does not have access to vault " + vault.Vault.UUID);
  // Both UUIDs go in the path arguments; no key is opened and no body is given.
  return api.Call(protocol::kRemoveUserVaultAccess, {vault.Vault.UUID, user.UUID});
}

// Passes the group's keys on from the acting user's membership to a new one: they are opened with
// the primary key pair and encrypted again to the user's public key. The time is a parameter, so
// the function reads no clock itself.
Result<protocol::GroupMembership> NewGroupMembership(const DecryptedKeySets& keySets, const protocol::User& actingUser,
                                                     const protocol::User& user, const protocol::Group& group,
                                                     const json::Time& now) {
  QZ_ASSIGN_OR_RETURN(crypto::jwk::PubKey key, PublicKeyOf(user));
  // Must precede the use of keySets.Primary below, which is dereferenced without another test.
  if (!keySets.Primary) return Fail(kNoMasterKeySet);
  const protocol::GroupMembership* own = ownMembership(actingUser, group.UUID);
  if (!own) return Fail("You are not a member of the group " + group.Name + ", so you cannot share its keys.");
  auto groupKeys = own->Keyset.DecryptWithKeyPairKey(keySets.Primary->KeyPair);
  // Handled by hand rather than by the macro, so that the message can name the group.
  if (!groupKeys)
    return Fail("Unable to open your key set of the group " + group.Name + ": " + groupKeys.error().Text());

  QZ_ASSIGN_OR_RETURN(protocol::EncryptedKeySet copy, protocol::EncryptKeySetWithPubKey(*groupKeys, key));
  return NewMembership(group.UUID, user.UUID, protocol::kRoleMember, std::move(copy), now);
}

Result<protocol::GroupMembership> AddMemberToGroup(API& api, const protocol::User& actingUser,
                                                   const protocol::User& user, const protocol::Group& group) {
  if (BelongsToGroup(user, group.UUID))
    return Fail(user.Email + " already belongs to the group " + group.Name);
  // Fetched only after the membership check, so a user already in the group costs no request for
  // key sets.
  QZ_ASSIGN_OR_RETURN(DecryptedKeySets keySets, GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(protocol::GroupMembership membership,
                      NewGroupMembership(keySets, actingUser, user, group, api.Now()));
  QZ_ASSIGN_OR_RETURN(crypto::jwk::Fingerprint fingerprint, user.PubKey.Fingerprint());
  api.Log().LogInfo("Group " + group.UUID + " encrypted to " + user.UUID + " using " + fingerprint.legible);
  // The list holds a copy, which leaves membership intact to be returned.
  QZ_RETURN_IF_ERROR(
      api.Call(protocol::kAddMemberToGroup, {group.UUID}, std::vector<protocol::GroupMembership>{membership}));
  return membership;
}

Status RemoveMemberFromGroup(API& api, const protocol::User& user, std::string_view groupUUID) {
  // The message gives the UUID because the caller passes no group object, and so no name.
  if (!BelongsToGroup(user, groupUUID))
    return Fail(user.Email + " is not a member of group " + std::string(groupUUID));
  return api.Call(protocol::kRemoveMemberFromGroup, {groupUUID, user.UUID});
}

}  // namespace qz::client
