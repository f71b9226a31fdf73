// The people of the account: its users and groups, fetched, changed and
// told apart by the queries typed on the command line; and new groups,
// made here with their keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/client/api.h"
#include "qz/crypto/jwk/rsa_oaep.h"
#include "qz/error.h"
#include "qz/protocol/account_info.h"
#include "qz/protocol/group.h"
#include "qz/protocol/key_set.h"
#include "qz/protocol/user.h"

namespace qz::client {

inline constexpr char kNoRecoveryKey[] = "Unable to retreive recovery group public key";
inline constexpr char kNoMasterKeySet[] = "Cannot find master keyset.";

// Whether the query names the user: its UUID or its e-mail address exactly,
// or "first last" under Unicode case folding. Nothing else matches.
bool Match(const protocol::User& user, std::string_view query);

// The first user of the account record, in list order, that the query
// matches; null when none does.
const protocol::User* FindUser(const protocol::AccountInfo& account, std::string_view query);

// The first group of the account record whose type is exactly the text;
// null when none is.
const protocol::Group* FindGroupByType(const protocol::AccountInfo& account, std::string_view type);

// The user's "pubKey" (fetched with the pubkey attribute) as a key to
// encrypt to. One without exponent or modulus fails with "User %s has no
// public key.": an encryption to it, or its fingerprint, would mean
// nothing.
Result<crypto::jwk::PubKey> PublicKeyOf(const protocol::User& user);

// Whether one of the user's memberships is of the group.
bool BelongsToGroup(const protocol::User& user, std::string_view groupUUID);

// Whether one of the user's access entries is of the vault.
bool HasAccessToVault(const protocol::User& user, std::string_view vaultUUID);

// The user with the given parts.
Result<protocol::User> GetUser(API& api, std::string_view userUUID, const std::vector<protocol::UserAttr>& attrs);

// The account's user list, filtered by the texts (empty: no filter). A
// reply of null is no list at all.
Result<std::optional<std::vector<protocol::PartialUser>>> GetUsers(API& api, std::string_view state,
                                                                   std::string_view type, std::string_view email);

// Suspends, reactivates or deletes the user; the reply carries nothing.
Status SuspendUser(API& api, const protocol::User& user);
Status ReactivateUser(API& api, const protocol::User& user);
Status DeleteUser(API& api, const protocol::User& user);

// The group with the part that `attrs` asks for.
Result<protocol::Group> GetGroup(API& api, std::string_view groupUUID, protocol::GroupAttrs attrs);

// An active membership made `now`, in the role, holding the group's key
// set encrypted for the member.
protocol::GroupMembership NewMembership(std::string_view groupUUID, std::string_view memberUUID,
                                       std::string_view role, protocol::EncryptedKeySet keyset,
                                       const json::Time& now);

// A new group of type "U", built here with a new key set: the signed-in
// user holds it as the group's administrator, and the recovery group gets
// a copy. Only reads from the server; fails before anything is built when
// the key sets lack the primary set, the account record lacks "me", or the
// recovery group or its public key is missing.
Result<protocol::Group> NewGroup(API& api, std::string_view name, std::string_view description);

// NewGroup, sent to the server; returns the group as built.
Result<protocol::Group> CreateGroup(API& api, std::string_view name, std::string_view description);

Status DeleteGroup(API& api, const protocol::Group& group);

// Of the users, the one whose UUID is the query, else the one user the
// query matches (Match); null when none does. Several matches fail with
// AmbiguousUsers.
Result<const protocol::User*> UnambiguousUser(const std::vector<protocol::User>& users, std::string_view query);

// Of the groups, the one whose UUID is the query, else the one group whose
// name equals the query under Unicode case folding; null when none does.
// Several matches fail with AmbiguousGroups.
Result<const protocol::Group*> UnambiguousGroup(const std::vector<protocol::Group>& groups, std::string_view query);

// From the account's users: the one whose UUID is the query, else the one
// user the query matches. Fails with "User %s not found." or, for several
// matches, before anything is changed.
Result<protocol::User> UserToChange(API& api, std::string_view query);

// From the account's groups: the one whose UUID is the query, else the one
// group whose name is exactly the query. Fails with "Group '%s' not found."
// or, for several groups of that name, before anything is changed.
Result<protocol::Group> GroupToDelete(API& api, std::string_view query);

}  // namespace qz::client
