// The users of the account: fetching one, and telling which user a query
// typed on the command line names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/client/session/session.h"
#include "qz/crypto/jwk/pub_key.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/user.h"

namespace qz::client::account {

// The attributes' query text (see attr_names.h).
std::string UserAttrString(const std::vector<protocol::UserAttr>& attrs);

// The user with the given parts.
Result<protocol::User> GetUser(const log::QZLogger& logger, const session::QzSession& session,
                               std::string_view userUUID, const std::vector<protocol::UserAttr>& attrs);

// The account's user list, filtered by the texts (empty: no filter). A
// reply of null is no list at all.
Result<std::optional<std::vector<protocol::PartialUser>>> GetUsers(const log::QZLogger& logger,
                                                                   const session::QzSession& session,
                                                                   std::string_view state, std::string_view type,
                                                                   std::string_view email);

// Suspends, reactivates or deletes the user; the reply carries nothing.
Status SuspendUser(const log::QZLogger& logger, const session::QzSession& session, const protocol::User& user);
Status ReactivateUser(const log::QZLogger& logger, const session::QzSession& session, const protocol::User& user);
Status DeleteUser(const log::QZLogger& logger, const session::QzSession& session, const protocol::User& user);

// Whether the query names the user: its UUID or its e-mail address exactly,
// or "first last" under Unicode case folding. Nothing else matches.
bool Match(const protocol::User& user, std::string_view query);

// The user's "pubKey" (fetched with the pubkey attribute) as a key to
// encrypt to. One without exponent or modulus fails with "User %s has no
// public key.": an encryption to it, or its fingerprint, would mean
// nothing.
Result<crypto::jwk::PubKey> PublicKeyOf(const protocol::User& user);

// Whether one of the user's memberships is of the group.
bool BelongsToGroup(const protocol::User& user, std::string_view groupUUID);

// Whether one of the user's access entries is of the vault.
bool HasAccessToVault(const protocol::User& user, std::string_view vaultUUID);

}  // namespace qz::client::account
