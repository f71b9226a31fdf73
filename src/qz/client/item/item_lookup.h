// The way into every command that acts on one item named by a query:
// restore the session, open the key sets and the vaults, and find the item.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qz/client/session/session.h"
#include "qz/client/vault/decrypted_vault.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/vault_item.h"

namespace qz::client::item {

struct LookedUpItem {
  std::string Query;  // the item query as given
  session::QzSession Session;
  vault::DecryptedVault Vault;  // the vault the item was found in
  protocol::VaultItem Item;     // with its details
};

// Restores the session; then the item query is the first positional
// argument of `args` (without one: `missingQuery`, once the session is
// restored, so that a missing session is reported first). Finds the item
// with FindItemWithVaultQuery: in the vault that `vaultQuery` names, or,
// when it is empty, across all vaults.
Result<LookedUpItem> LookUpItem(const log::QZLogger& logger, const std::vector<std::string>& args,
                                std::string_view missingQuery, std::string_view vaultQuery = {});

}  // namespace qz::client::item
