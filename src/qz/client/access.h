// Access to vaults and groups: what "add" and "remove" act on, and the
// grants and revocations themselves. A grant hands the user the vault key
// or the group's key set, encrypted on this side to the user's public key;
// the server only stores it.
#pragma once

#include <optional>
#include <string_view>

#include "qz/client/api.h"
#include "qz/client/key_sets.h"
#include "qz/client/vaults.h"
#include "qz/error.h"
#include "qz/json/time.h"
#include "qz/protocol/group.h"
#include "qz/protocol/user.h"
#include "qz/protocol/vault.h"

namespace qz::client {

// The command's verb and how its hint joins a user to a vault or group:
// "add" ... "to", "remove" ... "from".
struct AccessVerb {
  std::string_view command;
  std::string_view preposition;
};
inline constexpr AccessVerb kAdd{"add", "to"};
inline constexpr AccessVerb kRemove{"remove", "from"};

struct AccessTarget {
  // Fetched with its public key, memberships and vault access entries.
  protocol::User user;
  // The signed-in user with its memberships; asked for by "add" only.
  std::optional<protocol::User> me;
  // Exactly one of the two is set.
  std::optional<DecryptedVault> vault;
  std::optional<protocol::Group> group;
};

// Reads the account (its users and groups, and "me" for "add"), finds the
// user (failing with "User %s not found"), fetches it whole, opens the
// vaults and looks the query up among them and among the groups. Fails
// with "No vault or group found with query %s" when neither matches.
// Sends nothing that changes the account.
Result<AccessTarget> FindAccessTarget(API& api, AccessVerb verb, std::string_view userQuery, std::string_view query);

// The entry that gives the user (fetched with its public key) every
// permission on the vault: the vault key's JSON form encrypted to the
// user's public key, "encryptedBy" that key's ID. Fails with "User %s has
// no public key." for a user without one.
Result<protocol::VaultAccess> NewUserVaultAccess(const DecryptedVault& vault, const protocol::User& user);

// Sends the grant (PATCH AddUserVaultAccess) and returns the entry sent.
// The user must come with its public key and its vault access entries: one
// who has the vault already fails with "%s already has access to vault %s"
// (e-mail, vault UUID), before anything is sent.
Result<protocol::VaultAccess> AddUserVaultAccess(API& api, const protocol::User& user, const DecryptedVault& vault);

// Sends the revocation (DELETE RemoveUserVaultAccess). The user must come
// with its vault access entries: one without the vault fails with "%s does
// not have access to vault %s" (e-mail, vault UUID), before anything is
// sent.
Status RemoveUserVaultAccess(API& api, const protocol::User& user, const DecryptedVault& vault);

// The membership of `user` (fetched with its public key) in the group, as
// a regular active member made `now`, with the group's key set encrypted to the user.
// The key set comes from the acting user's last membership of the group,
// opened with the primary key set. Fails when the key sets lack the
// primary set, when the acting user holds no membership of the group that
// opens, or when the user has no public key.
Result<protocol::GroupMembership> NewGroupMembership(const DecryptedKeySets& keySets,
                                                     const protocol::User& actingUser, const protocol::User& user,
                                                     const protocol::Group& group, const json::Time& now);

// Sends the membership (PATCH AddMemberToGroup, as a list of one) and
// returns it. The user must come with its public key and memberships: one
// who belongs to the group already fails with "%s already belongs to the
// group %s" (e-mail, group name), before anything is sent. The acting user
// (the signed-in one) must come with its memberships.
Result<protocol::GroupMembership> AddMemberToGroup(API& api, const protocol::User& actingUser,
                                                   const protocol::User& user, const protocol::Group& group);

// Sends the removal (DELETE RemoveMemberFromGroup). The user must come with
// its memberships: one who does not belong fails with "%s is not a member
// of group %s" (e-mail, group UUID), before anything is sent.
Status RemoveMemberFromGroup(API& api, const protocol::User& user, std::string_view groupUUID);

}  // namespace qz::client
