// Finding an item by query: in one vault, or across the vaults in their
// order. An item matches by its UUID (exactly, without decrypting its
// overview) or by its overview (DecOverview::Match); the first match wins.
#pragma once

#include <string_view>
#include <vector>

#include "qz/client/session/session.h"
#include "qz/client/vault/decrypted_vault.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/vault_item.h"

namespace qz::client::item {

// What to do with an overview that does not decrypt or read.
enum class Undecryptable {
  kFail,  // the search ends with its error
  kSkip,  // a warning names the item, and the search goes on
};

// The item with its details. No match: "Unable to find item".
Result<protocol::VaultItem> FindItemInVault(const log::QZLogger& logger, const session::QzSession& session,
                                            const vault::DecryptedVault& vault, std::string_view query,
                                            Undecryptable undecryptable = Undecryptable::kFail);

struct FoundItem {
  const vault::DecryptedVault* Vault;
  protocol::VaultItem Item;
};

// The first match over the vaults whose items the user may read, in list
// order; items whose overview does not decrypt are skipped with a warning.
// Server and transport errors end the search as they are. No match:
// "Item %s not found".
Result<FoundItem> FindItemEx(const log::QZLogger& logger, const session::QzSession& session,
                             const std::vector<vault::DecryptedVault>& vaults, std::string_view query);

// With a vault query: FindItemInVault in the first vault it matches
// ("Vault %s not found." when none does); without one: FindItemEx.
Result<FoundItem> FindItemWithVaultQuery(const log::QZLogger& logger, const session::QzSession& session,
                                         const std::vector<vault::DecryptedVault>& vaults, std::string_view query,
                                         std::string_view vaultQuery);

}  // namespace qz::client::item
