// Items as the protocol describes them, made from the store's rows, and
// the rows made from items a client sent.
#pragma once

#include <string_view>

#include "qz/error.h"
#include "qz/protocol/vault_item.h"
#include "qzd/store/items.h"

namespace qz::qzd::replies {

// The item as the client reads it; its details only when the row has them.
Result<protocol::VaultItem> VaultItemOf(const store::ItemRecord& record);

// The row for a sent item in the vault, with the sent members as they
// came; the caller sets what the server decides (times, versions, changer).
store::ItemRecord ItemRecordOf(std::string_view vaultUUID, const protocol::VaultItem& item);

}  // namespace qz::qzd::replies
