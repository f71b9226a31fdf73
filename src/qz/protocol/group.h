// A group of an account's users, one user's membership of it, and the
// attributes that a request for a group can ask for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/json/record.h"
#include "qz/json/time.h"
#include "qz/protocol/key_set.h"
#include "qz/protocol/vault.h"

namespace qz::protocol {

// Group types: made by users, the account's recovery group, and its owners
// group (which gets a copy of every new vault's key).
inline constexpr char kGroupTypeUser[] = "U";
inline constexpr char kGroupTypeRecovery[] = "R";
inline constexpr char kGroupTypeOwners[] = "O";

// A membership in force.
inline constexpr char kMembershipActive[] = "A";

// Membership roles: the group's administrator (its creator) and a member
// added later.
inline constexpr char kRoleAdministrator[] = "A";
inline constexpr char kRoleMember[] = "R";

struct GroupMembership {
  std::string GroupUUID;
  std::string MemberUUID;
  json::Time CreatedAt;
  json::Time UpdatedAt;
  uint32_t Version = 0;
  std::string State;  // kMembershipActive
  std::string Role;
  EncryptedKeySet Keyset;  // the group's key set, encrypted for the member

  static constexpr auto kJSON = json::Record<GroupMembership>(
      "GroupMembership",
      json::Member("groupUuid", &GroupMembership::GroupUUID),
      json::Member("memberUuid", &GroupMembership::MemberUUID),
      json::Member("createdAt", &GroupMembership::CreatedAt),
      json::Member("updatedAt", &GroupMembership::UpdatedAt),
      json::Member("version", &GroupMembership::Version),
      json::Member("state", &GroupMembership::State),
      json::Member("role", &GroupMembership::Role),
      json::Member("keyset", &GroupMembership::Keyset));
};

struct Group {
  std::string UUID;
  std::string Type;
  std::string Name;
  std::string Desc;
  json::Time CreatedAt;
  json::Time UpdatedAt;
  uint32_t AttrVersion = 0;
  std::string State;
  std::string Avatar;
  uint64_t Permissions = 0;
  std::vector<GroupMembership> Memberships;
  std::optional<crypto::jwk::PubKeyMsg> PubKey;
  std::vector<protocol::VaultAccess> VaultAccess;
  // The group's key set encrypted to the recovery group's public key.
  EncryptedKeySet RecoverableGroupKeyset;

  static constexpr auto kJSON = json::Record<Group>(
      "Group",
      json::Member("uuid", &Group::UUID),
      json::Member("type", &Group::Type),
      json::Member("name", &Group::Name),
      json::Member("desc", &Group::Desc),
      json::Member("createdAt", &Group::CreatedAt),
      json::Member("updatedAt", &Group::UpdatedAt),
      json::Member("attrVersion", &Group::AttrVersion),
      json::Member("state", &Group::State),
      json::Member("avatar", &Group::Avatar, json::kOmitEmpty),
      json::Member("permissions", &Group::Permissions),
      json::Member("memberships", &Group::Memberships, json::kOmitEmpty),
      json::Member("pubKey", &Group::PubKey, json::kOmitEmpty),
      json::Member("vaultAccess", &Group::VaultAccess, json::kOmitEmpty),
      json::Member("recoverableKeyset", &Group::RecoverableGroupKeyset));
};

// What a request for one group asks for besides the group itself.
enum class GroupAttrs {
  kPubKey = 0,
  kMemberships = 1,
  kVaultAccess = 2,
};

// "pubkey", "memberships", "vault-access"; empty for any other value.
std::string_view Name(GroupAttrs attrs);
// The attribute of a name; none for an unknown name.
std::optional<GroupAttrs> GroupAttrsNamed(std::string_view name);

}  // namespace qz::protocol
