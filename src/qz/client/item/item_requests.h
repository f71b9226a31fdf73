// The item endpoints of the account server: one item with its details, a
// vault's overviews, and the upload of new or changed items.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/vault_item.h"

namespace qz::client::item {

// GET Item: the item with its details.
Result<protocol::VaultItemResponse> GetItemFromVault(const log::QZLogger& logger, const session::QzSession& session,
                                                     std::string_view vaultUUID, std::string_view itemUUID);

// GET Overviews: every item of one vault without details, in one batch
// ("batchComplete" is not acted on).
Result<protocol::VaultItemsResponse> GetVaultOverviews(const log::QZLogger& logger,
                                                       const session::QzSession& session,
                                                       std::string_view vaultUUID);

// PATCH UpdateVaultItems: the items as a JSON list encrypted with the
// session's key, for the vault at the content version the client holds.
// Items the server refuses come back in "failedItems", not as an error.
Result<protocol::UpdateVaultItemsResponse> SendVaultItems(const log::QZLogger& logger,
                                                          const session::QzSession& session,
                                                          std::string_view vaultUUID, uint32_t contentVersion,
                                                          const std::vector<protocol::VaultItem>& items);

}  // namespace qz::client::item
