// A vault as one user sees it: the vault with the access entries that
// concern the user and, where it holds several, one combined entry.
#pragma once

#include "qz/error.h"
#include "qz/protocol/vault.h"
#include "qzd/store/vaults.h"

namespace qz::qzd::replies {

// The combined entry grants every bit of the user's entries and carries
// the vault key of the user's own entry, else of its first one.
Result<protocol::Vault> VaultSeenBy(std::string_view userUUID, const store::VaultRecord& vault,
                                    const std::vector<store::VaultAccessRecord>& all,
                                    const std::vector<store::VaultAccessRecord>& seen);

}  // namespace qz::qzd::replies
