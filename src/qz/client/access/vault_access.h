// Granting a user a vault and revoking the grant. A grant hands the user
// the vault key, encrypted on this side to the user's public key; the
// server only stores it.
#pragma once

#include "qz/client/session/session.h"
#include "qz/client/vault/decrypted_vault.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/user.h"
#include "qz/protocol/vault.h"

namespace qz::client::access {

// The entry that gives the user (fetched with its public key) every
// permission on the vault: the vault key's JSON form encrypted to the
// user's public key, "encryptedBy" that key's ID. Fails with "User %s has
// no public key." for a user without one.
Result<protocol::VaultAccess> NewUserVaultAccess(const vault::DecryptedVault& vault, const protocol::User& user);

// Sends the grant (PATCH AddUserVaultAccess) and returns the entry sent.
// The user must come with its public key and its vault access entries: one
// who has the vault already fails with "%s already has access to vault %s"
// (e-mail, vault UUID), before anything is sent.
Result<protocol::VaultAccess> AddUserVaultAccess(const log::QZLogger& logger, const session::QzSession& session,
                                                 const protocol::User& user, const vault::DecryptedVault& vault);

// Sends the revocation (DELETE RemoveUserVaultAccess). The user must come
// with its vault access entries: one without the vault fails with "%s does
// not have access to vault %s" (e-mail, vault UUID), before anything is
// sent.
Status RemoveUserVaultAccess(const log::QZLogger& logger, const session::QzSession& session,
                             const protocol::User& user, const vault::DecryptedVault& vault);

}  // namespace qz::client::access
