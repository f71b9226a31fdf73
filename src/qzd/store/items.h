// The items of vaults: the rows, and what a transaction can read and change
// of them. The server never sees an item's contents: overview and details
// are kept as the encrypted messages the client sent, as compact JSON text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store {

// The "trashed" value of an item in the trash.
inline constexpr char kItemTrashed[] = "Y";

struct ItemRecord {
  std::string vaultUUID;
  std::string uuid;
  std::string templateUUID;
  uint32_t faveIndex = 0;
  std::string scope;
  std::string trashed;  // "Y", "N" or empty
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  std::string changerUUID;  // the user who stored this version
  uint32_t itemVersion = 1;
  std::string encryptedBy;
  std::string fileReferencesJSON = "[]";  // list of FileReference
  std::string encOverviewJSON;            // JwkMessage under the vault key
  std::string encDetailsJSON;             // the same; empty in overview listings

  bool operator==(const ItemRecord&) const = default;
};

class ItemReads {
 public:
  virtual ~ItemReads() = default;

  // A vault's items without their details, in the order they were first
  // stored; empty for a vault without items or one that does not exist.
  virtual Result<std::vector<ItemRecord>> ListItemOverviews(std::string_view vaultUUID) = 0;
  // One item of a vault with its details; no value when the vault holds no
  // item of that UUID.
  virtual Result<std::optional<ItemRecord>> FindItem(std::string_view vaultUUID, std::string_view uuid) = 0;
};

class ItemWrites {
 public:
  virtual ~ItemWrites() = default;

  // Fails when the vault already holds an item of that UUID.
  virtual Status InsertItem(const ItemRecord& item) = 0;
  // Replaces everything but the item's first-stored time and place in the
  // listing; fails when the vault holds no item of that UUID.
  virtual Status UpdateItem(const ItemRecord& item) = 0;
};

}  // namespace qz::qzd::store
