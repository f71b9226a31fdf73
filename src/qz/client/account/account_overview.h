// The account overview: the versions of the account's parts and of each
// vault the user can see.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/account_overview.h"

namespace qz::client::account {

Result<protocol::AccountOverview> GetAccountOverview(const log::QZLogger& logger,
                                                     const session::QzSession& session);

// A copy of the entry whose "uuid" is exactly the vault's UUID; none when
// the overview lists no such vault.
std::optional<protocol::UserVaultVersions> FindVault(const protocol::AccountOverview& overview,
                                                     std::string_view vaultUUID);

// The UUIDs of the listed vaults in order, joined with ",".
std::string CommaText(const protocol::AccountOverview& overview);

}  // namespace qz::client::account
