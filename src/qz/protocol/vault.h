// A vault as the server describes it, the access entries that hand its key
// to users and groups, and the permission bits of those entries.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/json/time.h"
#include "qz/protocol/audit_event.h"

namespace qz::protocol {

// The permission bits of a vault access entry ("acl"): what the holder of
// the entry may do with the vault. The server grants an operation only
// through entries that hold its bit.
// Holds a copy of the vault key from which the vault can be recovered.
inline constexpr uint64_t kAclRecover = 0x1;
// May delete the vault and grant and revoke access to it.
inline constexpr uint64_t kAclManage = 0x2;
// May list the vault's items and read them.
inline constexpr uint64_t kAclReadItems = 0x20;
// May add new items to the vault.
inline constexpr uint64_t kAclCreateItems = 0x40;
// May change the vault's items, moving them to the trash included.
inline constexpr uint64_t kAclUpdateItems = 0x80;

// Bits 0 to 30: every permission, the creator's and every grant's.
inline constexpr uint64_t kAclAll = 0x7FFFFFFF;
// What a new vault gives the account's owners group and its recovery group.
inline constexpr uint64_t kAclOwnersGroup = kAclManage;
inline constexpr uint64_t kAclRecoveryGroup = kAclRecover;

// A vault as the server describes it, and the access entries that hand
// its key to users and groups.
// Accessor types of an access entry.
inline constexpr char kAccessorUser[] = "user";
inline constexpr char kAccessorGroup[] = "group";

struct VaultAccess {
  std::string VaultUUID;
  std::string AccessorType;  // kAccessorUser or kAccessorGroup
  std::string AccessorUUID;
  uint32_t AccessVersion = 0;
  uint64_t ACL = 0;  // permission bits
  uint32_t LeaseTimeout = 0;
  uint32_t VaultKeySN = 0;
  std::string EncryptedBy;  // key ID of the RSA key that encrypted the vault key
  crypto::jwk::JwkMessage EncVaultKey;

  bool operator==(const VaultAccess&) const = default;

  static constexpr auto kJSON = json::Record<VaultAccess>(
      "VaultAccess",
      json::Member("vaultUuid", &VaultAccess::VaultUUID),
      json::Member("accessorType", &VaultAccess::AccessorType),
      json::Member("accessorUuid", &VaultAccess::AccessorUUID),
      json::Member("accessVersion", &VaultAccess::AccessVersion, json::kOmitEmpty),
      json::Member("acl", &VaultAccess::ACL),
      json::Member("leaseTimeout", &VaultAccess::LeaseTimeout),
      json::Member("vaultKeySN", &VaultAccess::VaultKeySN),
      json::Member("encryptedBy", &VaultAccess::EncryptedBy),
      json::Member("encVaultKey", &VaultAccess::EncVaultKey));
};

// The body of a grant: the entries to add, each for the vault the request
// names (the client sends exactly one).
struct VaultAccessRequest {
  std::vector<VaultAccess> Access;

  static constexpr auto kJSON =
      json::Record<VaultAccessRequest>("VaultAccessRequest", json::Member("vaultaccess", &VaultAccessRequest::Access));
};

// A JSON object carried unread: kept as its compact text and written back
// as it came.
struct CarriedObject {
  std::string Text;

  static Result<CarriedObject> FromJSON(const nlohmann::json& j);
  void WriteJSON(json::Writer& w) const;
};

struct Vault {
  std::string UUID;
  std::string Type;  // "P" personal, "U" made by a user; others carried as they come
  json::Time CreatedAt;
  json::Time UpdatedAt;
  uint32_t AttrVersion = 0;
  uint32_t ContentVersion = 0;
  std::optional<crypto::jwk::JwkMessage> EncAttrs;  // the attributes under the vault key; null when absent
  std::vector<CarriedObject> ArchivedKeys;           // earlier vault keys
  uint32_t ActiveItemCount = 0;
  uint64_t ClientAccess = 0;  // the client kinds that may open the vault
  std::vector<std::string> UserUUIDs;
  std::optional<std::vector<std::string>> GroupUUIDs;  // written also when absent (null)
  uint32_t AccessorCount = 0;
  std::vector<VaultAccess> Access;  // the entries the current user sees
  std::optional<VaultAccess> CombinedAccess;
  std::vector<AuditEvent> Activities;

  static constexpr auto kJSON = json::Record<Vault>(
      "Vault",
      json::Member("uuid", &Vault::UUID),
      json::Member("type", &Vault::Type),
      json::Member("createdAt", &Vault::CreatedAt),
      json::Member("updatedAt", &Vault::UpdatedAt),
      json::Member("attrVersion", &Vault::AttrVersion),
      json::Member("contentVersion", &Vault::ContentVersion),
      json::Member("encAttrs", &Vault::EncAttrs),
      json::Member("archivedKeys", &Vault::ArchivedKeys, json::kOmitEmpty),
      json::Member("activeItemCount", &Vault::ActiveItemCount),
      json::Member("clientAccess", &Vault::ClientAccess),
      json::Member("userUUIDs", &Vault::UserUUIDs, json::kOmitEmpty),
      json::Member("groupUUIDs", &Vault::GroupUUIDs),
      json::Member("accessorCount", &Vault::AccessorCount, json::kOmitEmpty),
      json::Member("access", &Vault::Access, json::kOmitEmpty),
      json::Member("combinedAccess", &Vault::CombinedAccess, json::kOmitEmpty),
      json::Member("activities", &Vault::Activities, json::kOmitEmpty));
};

}  // namespace qz::protocol
