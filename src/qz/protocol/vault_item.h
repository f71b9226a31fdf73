// Items as the account server keeps them, and the replies of the item
// endpoints. The server sees only ciphertext: an item's overview and
// details are messages encrypted with its vault's key.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/json/record.h"
#include "qz/json/time.h"
#include "qz/protocol/file_reference.h"

namespace qz::protocol {

// The "trashed" values of an item in the trash and of one that is not.
inline constexpr std::string_view kTrashedYes = "Y";
inline constexpr std::string_view kTrashedNo = "N";

// The template of document items, whose details name an uploaded file.
inline constexpr std::string_view kDocumentTemplateUUID = "006";

struct VaultItem {
  std::string UUID;
  std::string TemplateUuid;
  uint32_t FaveIndex = 0;
  std::string Scope;
  std::string Trashed;  // kTrashedYes, kTrashedNo or empty
  json::Time CreatedAt;
  json::Time UpdatedAt;
  std::string ChangerUuid;  // the user who stored this version
  uint32_t ItemVersion = 0;  // 0 for an item not stored yet
  std::string EncryptedBy;   // key ID of the vault key
  std::vector<FileReference> FileReferences;
  crypto::jwk::JwkMessage EncOverview;
  std::optional<crypto::jwk::JwkMessage> EncDetails;  // none in overview listings

  static constexpr auto kJSON = json::Record<VaultItem>(
      "VaultItem",
      json::Member("uuid", &VaultItem::UUID),
      json::Member("templateUuid", &VaultItem::TemplateUuid),
      json::Member("faveIndex", &VaultItem::FaveIndex, json::kOmitEmpty),
      json::Member("scope", &VaultItem::Scope, json::kOmitEmpty),
      json::Member("trashed", &VaultItem::Trashed, json::kOmitEmpty),
      json::Member("createdAt", &VaultItem::CreatedAt),
      json::Member("updatedAt", &VaultItem::UpdatedAt),
      json::Member("changerUuid", &VaultItem::ChangerUuid, json::kOmitEmpty),
      json::Member("itemVersion", &VaultItem::ItemVersion),
      json::Member("encryptedBy", &VaultItem::EncryptedBy),
      json::Member("fileReferences", &VaultItem::FileReferences, json::kOmitEmpty),
      json::Member("encOverview", &VaultItem::EncOverview),
      json::Member("encDetails", &VaultItem::EncDetails, json::kOmitEmpty));
};

// GET Overviews: every item of the vault, without details, in one batch.
struct VaultItemsResponse {
  uint32_t ContentVersion = 0;
  std::vector<VaultItem> Items;
  std::vector<std::string> DeletedItemUUIDs;
  bool BatchComplete = false;

  static constexpr auto kJSON = json::Record<VaultItemsResponse>(
      "VaultItemsResponse",
      json::Member("contentVersion", &VaultItemsResponse::ContentVersion),
      json::Member("items", &VaultItemsResponse::Items, json::kOmitEmpty),
      json::Member("deletedItemUuids", &VaultItemsResponse::DeletedItemUUIDs, json::kOmitEmpty),
      json::Member("batchComplete", &VaultItemsResponse::BatchComplete));
};

// GET Item: one item with its details.
struct VaultItemResponse {
  uint32_t ContentVersion = 0;
  VaultItem Item;

  static constexpr auto kJSON = json::Record<VaultItemResponse>(
      "VaultItemResponse",
      json::Member("contentVersion", &VaultItemResponse::ContentVersion),
      json::Member("item", &VaultItemResponse::Item));
};

// The reply to a PATCH of UpdateVaultItems, whose body is a JSON list of
// items: the new version of each item stored, and the error code (errors.h)
// of each item refused.
struct UpdateVaultItemsResponse {
  uint32_t ContentVersion = 0;
  std::map<std::string, uint32_t> UpdatedItems;
  std::map<std::string, int32_t> FailedItems;

  std::vector<std::string> UpdatedUUIDs() const;
  std::vector<std::string> FailedUUIDs() const;

  static constexpr auto kJSON = json::Record<UpdateVaultItemsResponse>(
      "UpdateVaultItemsResponse",
      json::Member("contentVersion", &UpdateVaultItemsResponse::ContentVersion),
      json::Member("updatedItems", &UpdateVaultItemsResponse::UpdatedItems, json::kOmitEmpty),
      json::Member("failedItems", &UpdateVaultItemsResponse::FailedItems, json::kOmitEmpty));
};

}  // namespace qz::protocol
