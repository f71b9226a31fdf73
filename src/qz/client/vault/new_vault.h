// A new vault as "create vault" makes it: a fresh vault key, the name
// encrypted under it, and the key handed to its creator and to the
// account's owners and recovery groups.
#pragma once

#include <string_view>

#include "qz/client/account/key_sets.h"
#include "qz/client/session/session.h"
#include "qz/client/vault/decrypted_vault.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"

namespace qz::client::vault {

// Reads the account (its groups and the current user) and the groups'
// public keys; sends nothing. Fails before anything is made when the user
// holds no primary key set, the account record does not name the current
// user, or a group comes back without its public key.
Result<DecryptedVault> NewVault(const log::QZLogger& logger, const session::QzSession& session,
                                const account::DecryptedKeySets& keySets, std::string_view title);

}  // namespace qz::client::vault
