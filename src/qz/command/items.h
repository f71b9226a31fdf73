// What the item commands share with the document commands: the records
// they print, and the way into every command that acts on one item named
// by a query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qz/client/api.h"
#include "qz/client/vaults.h"
#include "qz/command/command.h"
#include "qz/json/record.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault_item.h"

namespace qz::command {

// A decrypted overview or details, written as generic JSON (keys sorted,
// numbers as doubles). Empty when absent or an empty object.
struct GenericJSON {
  nlohmann::json Value;

  bool empty() const { return Value.is_null() || (Value.is_object() && Value.empty()); }
  void WriteJSON(json::Writer& w) const { w.Generic(Value); }
};

struct ItemOutput {
  std::string UUID;
  std::string VaultUuid;
  std::string Trashed;
  std::string TemplateUuid;
  uint32_t FaveIndex = 0;
  GenericJSON Overview;

  static constexpr auto kJSON = json::Record<ItemOutput>(
      "itemOutput",
      json::Member("uuid", &ItemOutput::UUID),
      json::Member("vaultUuid", &ItemOutput::VaultUuid),
      json::Member("trashed", &ItemOutput::Trashed, json::kOmitEmpty),
      json::Member("templateUuid", &ItemOutput::TemplateUuid, json::kOmitEmpty),
      json::Member("faveIndex", &ItemOutput::FaveIndex, json::kOmitEmpty),
      json::Member("overview", &ItemOutput::Overview, json::kOmitEmpty));
};

// Times in the form people read (json::Time::FormatHuman); no "trashed".
struct ItemDetailsOutput {
  std::string UUID;
  std::string VaultUuid;
  std::string TemplateUuid;
  uint32_t FaveIndex = 0;
  std::string CreatedAt;
  std::string UpdatedAt;
  std::string ChangerUuid;
  GenericJSON Overview;
  GenericJSON Details;

  static constexpr auto kJSON = json::Record<ItemDetailsOutput>(
      "itemDetailsOutput",
      json::Member("uuid", &ItemDetailsOutput::UUID),
      json::Member("vaultUuid", &ItemDetailsOutput::VaultUuid),
      json::Member("templateUuid", &ItemDetailsOutput::TemplateUuid, json::kOmitEmpty),
      json::Member("faveIndex", &ItemDetailsOutput::FaveIndex, json::kOmitEmpty),
      json::Member("createdAt", &ItemDetailsOutput::CreatedAt),
      json::Member("updatedAt", &ItemDetailsOutput::UpdatedAt),
      json::Member("changerUuid", &ItemDetailsOutput::ChangerUuid),
      json::Member("overview", &ItemDetailsOutput::Overview),
      json::Member("details", &ItemDetailsOutput::Details));
};

struct LookedUpItem {
  std::string Query;  // the item query as given
  client::API API;
  client::DecryptedVault Vault;  // the vault the item was found in
  protocol::VaultItem Item;      // with its details
};

// Restores the session; then the item query is the first positional
// argument (without one: `missingQuery`, once the session is restored, so
// that a missing session is reported first). Finds the item with
// FindItemWithVaultQuery: in the vault that `vaultQuery` names, or, when it
// is empty, across all vaults.
Result<LookedUpItem> LookUpItem(Invocation& inv, std::string_view missingQuery, std::string_view vaultQuery = {});

}  // namespace qz::command
