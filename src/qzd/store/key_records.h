// Rows that hold key material as ciphertext and public keys: key sets,
// vaults with their access entries, groups and memberships. JSON members
// are stored as the compact JSON text the client reads back.
#pragma once

#include <cstdint>
#include <string>

namespace qz::qzd::store {

// One user's copy of a key set: the primary set (encrypted by "mp") or a
// group's set encrypted to the user's primary set.
struct KeySetRecord {
  std::string ownerUUID;    // the user who can open it
  std::string uuid;
  std::string encryptedBy;  // "mp" or the ID of the key set that encrypted it
  int64_t sn = 1;
  std::string encSymKeyJson;
  std::string encPriKeyJson;
  std::string pubKeyJson;
  std::string encSPriKeyJson = "null";
  std::string sPubKeyJson = "null";
  int64_t createdAt = 0;
};

struct VaultRecord {
  std::string uuid;
  std::string accountUUID;
  std::string type;  // "P" personal, "U" user-created
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  uint32_t attrVersion = 1;
  uint32_t contentVersion = 1;
  std::string encAttrsJson;  // JwkMessage under the vault key
  uint32_t activeItemCount = 0;
  uint64_t clientAccess = 0;
};

struct VaultAccessRecord {
  std::string vaultUUID;
  std::string accessorType;  // "user" or "group"
  std::string accessorUUID;
  uint32_t accessVersion = 0;
  uint64_t acl = 0;
  uint32_t leaseTimeout = 0;
  uint32_t vaultKeySN = 1;
  std::string encryptedBy;
  std::string encVaultKeyJson;  // RSA-OAEP JwkMessage of the vault key
};

// Group types: the account's recovery group and its owners group.
inline constexpr char kGroupTypeRecovery[] = "R";
inline constexpr char kGroupTypeOwners[] = "O";

struct GroupRecord {
  std::string uuid;
  std::string accountUUID;
  std::string type;
  std::string name;
  std::string desc;
  std::string state;  // "A" active
  uint64_t permissions = 0;
  uint32_t attrVersion = 1;
  std::string pubKeyJson;                   // PubKeyMsg of the group's key set
  std::string recoverableKeysetJson = "null";  // the set encrypted to the recovery group
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
};

// Membership states: active, or pending until a member who holds the
// group's key set encrypts it to the new member.
inline constexpr char kMembershipActive[] = "A";
inline constexpr char kMembershipPending[] = "P";

struct MembershipRecord {
  std::string groupUUID;
  std::string memberUUID;
  std::string role;   // "A" administrator of the group, "R" regular member
  std::string state;
  uint32_t version = 0;
  std::string keysetUUID;  // the member's copy in the key-set table; empty when pending
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
};

}  // namespace qz::qzd::store
