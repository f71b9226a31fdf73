// Opening and sealing an item's two encrypted parts with its vault's key:
// the overview, and the details (the item's body as JSON). Errors about
// decrypted text never quote it, since it may hold secrets.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qz/client/item/dec_overview.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/protocol/vault_item.h"

namespace qz::client::item {

// The overview as a record, and as a generic JSON object.
Result<DecOverview> DecryptOverview(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);
Result<nlohmann::json> DecryptOverviewMap(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);
// The details' plaintext; an item listed without details has none.
Result<Bytes> DecryptDetails(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);
// The details read as generic JSON.
Result<nlohmann::json> DecryptDetailsJson(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey);

// Writes the overview as JSON and encrypts it into "encOverview".
Status SetOverview(protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey, const DecOverview& overview);

// Details given as JSON, or as base64url text (padded or not) of JSON,
// rewritten as compact generic JSON: object keys sorted bytewise, numbers
// as doubles. What is stored is this text, not the text given.
Result<std::string> NormalizedDetails(std::string_view given);
// NormalizedDetails, encrypted into "encDetails". The item is unchanged
// when the details do not read.
Status SetDetails(protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey, std::string_view given);

}  // namespace qz::client::item
