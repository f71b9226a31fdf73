// Vaults and their access entries as the protocol describes them, made
// from the store's rows.
#pragma once

#include <vector>

#include "qz/error.h"
#include "qz/protocol/vault.h"
#include "qzd/store/vaults.h"

namespace qz::qzd::replies {

Result<protocol::VaultAccess> VaultAccessOf(const store::VaultAccessRecord& record);
Result<std::vector<protocol::VaultAccess>> VaultAccessOf(const std::vector<store::VaultAccessRecord>& records);
// The entry as the store keeps it.
store::VaultAccessRecord VaultAccessRecordOf(const protocol::VaultAccess& entry);

// The vault with its accessors (UUIDs and count) from all its entries, and
// the entries that its viewer may see.
Result<protocol::Vault> VaultOf(const store::VaultRecord& vault, const std::vector<store::VaultAccessRecord>& all,
                                const std::vector<store::VaultAccessRecord>& seen);

}  // namespace qz::qzd::replies
