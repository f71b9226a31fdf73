// Finding items: by query, in one vault or across the vaults in their
// order, where an item matches by its UUID (exactly, without decrypting
// its overview) or by its overview (DecOverview::Match) and the first
// match wins; and the document items of one vault or of every vault.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qz/client/api.h"
#include "qz/client/vaults.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/protocol/vault_item.h"

namespace qz::client {

// The item with its details. No match: "Unable to find item"; an overview
// that does not decrypt ends the search with its error.
Result<protocol::VaultItem> FindItemInVault(API& api, const DecryptedVault& vault, std::string_view query);

struct FoundItem {
  const DecryptedVault* Vault;
  protocol::VaultItem Item;
};

// The first match over the vaults whose items the user may read, in list
// order; items whose overview does not decrypt are skipped with a warning.
// Server and transport errors end the search as they are. No match:
// "Item %s not found".
Result<FoundItem> FindItemEx(API& api, const std::vector<DecryptedVault>& vaults, std::string_view query);

// With a vault query: FindItemInVault in the first vault it matches
// ("Vault %s not found." when none does); without one: FindItemEx.
Result<FoundItem> FindItemWithVaultQuery(API& api, const std::vector<DecryptedVault>& vaults, std::string_view query,
                                         std::string_view vaultQuery);

// The vault query that stands for every vault of the account overview.
inline constexpr char kAllVaults[] = "FFFFFFFFFFFFFFFFFFFFFFFFFF";

// One document: its item and the item's vault.
struct DocSpecifier {
  std::string UUID;
  std::string VaultUUID;

  static constexpr auto kJSON = json::Record<DocSpecifier>(
      "DocSpecifier",
      json::Member("uuid", &DocSpecifier::UUID),
      json::Member("vaultUuid", &DocSpecifier::VaultUUID));
};

// The documents of the vault that the query names first (by UUID or name;
// "Vault %s not found" when none does), or with kAllVaults those of every
// vault the account overview lists, also of vaults whose keys the user
// cannot open; in vault order, then the server's item order. The first
// failing vault ends the listing with its error.
Result<std::vector<DocSpecifier>> GetDocuments(API& api, std::string_view vaultQuery);

}  // namespace qz::client
