// New and changed items sent to a vault: the item is sealed with the vault
// key, its file references signed, and the list sent as one update.
#pragma once

#include <string_view>
#include <vector>

#include "qz/client/item/dec_overview.h"
#include "qz/client/session/session.h"
#include "qz/client/vault/decrypted_vault.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/file_reference.h"
#include "qz/protocol/vault_item.h"

namespace qz::client::item {

// A new item under a new UUID with the template, the overview and the
// details (JSON, or base64url text of JSON; stored normalised), created and
// updated now. Per-item refusals come back in the reply's "failedItems".
Result<protocol::UpdateVaultItemsResponse> CreateVaultItem(const log::QZLogger& logger,
                                                           const session::QzSession& session,
                                                           const vault::DecryptedVault& vault,
                                                           std::string_view templateUUID, const DecOverview& overview,
                                                           std::string_view details);

// Sends the item as held (overview, details and version), updated now and
// with its file references signed afresh.
Result<protocol::UpdateVaultItemsResponse> UpdateVaultItem(const log::QZLogger& logger,
                                                           const session::QzSession& session,
                                                           const vault::DecryptedVault& vault, protocol::VaultItem item);

// The references the item's files need: its icon's file when the overview
// names one with a signing key, and, for a document, the document's file
// when the details name one with a signing key. Each is signed for the
// item's UUID and version.
Result<std::vector<protocol::FileReference>> FileReferencesForItem(const protocol::VaultItem& item,
                                                                   const crypto::SymmetricKey& vaultKey);

// The error for a reply that refused an item: the server's code with the
// message for it.
Error FailedItemError(const protocol::UpdateVaultItemsResponse& reply);

}  // namespace qz::client::item
