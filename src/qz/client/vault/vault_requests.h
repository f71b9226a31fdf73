// The vault endpoints of the account server: listing the vaults the user
// can open, creating one and deleting one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qz/client/session/session.h"
#include "qz/client/vault/decrypted_vault.h"
#include "qz/crypto/key_set.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/vault.h"

namespace qz::client::vault {

// GET Vaults, each vault opened with the key sets, in the server's order.
// A vault that does not open is left out with the warning "Unable to
// decrypt vault with uuid %s"; that is no error, even when none opens.
Result<std::vector<DecryptedVault>> GetAllVaults(const log::QZLogger& logger, const session::QzSession& session,
                                                 const crypto::KeySets& keySets);

// POST PostVault with the vault as JSON, encrypted with the session's key.
// Returns the new vault's UUID.
Result<std::string> CreateVault(const log::QZLogger& logger, const session::QzSession& session,
                                const protocol::Vault& vault);

// DELETE DeleteVault.
Status DeleteVault(const log::QZLogger& logger, const session::QzSession& session, std::string_view vaultUUID);

}  // namespace qz::client::vault
