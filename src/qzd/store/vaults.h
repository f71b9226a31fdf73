// Vaults and the access entries that hand their keys to users and groups:
// the rows, and what a transaction can read and change of them. JSON
// members are kept as the compact JSON text the client reads back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store {

struct VaultRecord {
  std::string uuid;
  std::string accountUUID;
  std::string type;  // "P" personal, "U" user-created
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  uint32_t attrVersion = 1;
  uint32_t contentVersion = 1;
  std::string encAttrsJSON;  // JwkMessage under the vault key
  uint32_t activeItemCount = 0;
  uint64_t clientAccess = 0;

  bool operator==(const VaultRecord&) const = default;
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
  std::string encVaultKeyJSON;  // RSA-OAEP JwkMessage of the vault key
};

class VaultReads {
 public:
  virtual ~VaultReads() = default;

  // A vault of any account; no value when there is none of that UUID.
  virtual Result<std::optional<VaultRecord>> FindVault(std::string_view uuid) = 0;
  // The account's vaults in the order they were stored.
  virtual Result<std::vector<VaultRecord>> ListVaults(std::string_view accountUUID) = 0;
  // A vault's access entries in the order they were stored.
  virtual Result<std::vector<VaultAccessRecord>> ListVaultAccess(std::string_view vaultUUID) = 0;
  // The access entries of one user or group ("user" or "group"), in the
  // order they were stored.
  virtual Result<std::vector<VaultAccessRecord>> ListVaultAccessOf(std::string_view accessorType,
                                                                  std::string_view accessorUUID) = 0;
  // How many access entries one user or group holds.
  virtual Result<int64_t> CountVaultAccessOf(std::string_view accessorType, std::string_view accessorUUID) = 0;
  // The account's vaults that have an access entry for the user or for a
  // group it has a membership of, in any state, in the order they were
  // stored. Only those vaults are read, found through the entries.
  virtual Result<std::vector<VaultRecord>> ListVaultsReachedBy(std::string_view accountUUID,
                                                               std::string_view userUUID) = 0;
};

class VaultWrites {
 public:
  virtual ~VaultWrites() = default;

  virtual Status InsertVault(const VaultRecord& vault) = 0;
  virtual Status InsertVaultAccess(const VaultAccessRecord& access) = 0;
  // Replaces the vault's times, versions, attributes, item count and client
  // access; fails when there is no vault of that UUID.
  virtual Status UpdateVault(const VaultRecord& vault) = 0;
  // Deletes the vault with its access entries and items; fails when there
  // is no vault of that UUID.
  virtual Status DeleteVault(std::string_view uuid) = 0;
  // Deletes one accessor's entry of the vault; fails when there is none.
  virtual Status DeleteVaultAccess(std::string_view vaultUUID, std::string_view accessorType,
                                   std::string_view accessorUUID) = 0;
  // Deletes every access entry of one user or group; none is no error.
  virtual Status DeleteVaultAccessOf(std::string_view accessorType, std::string_view accessorUUID) = 0;
};

}  // namespace qz::qzd::store
