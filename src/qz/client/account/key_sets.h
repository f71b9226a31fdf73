// Fetching the user's key sets and opening every one that the master
// unlock key can reach.
#pragma once

#include <optional>

#include "qz/client/session/session.h"
#include "qz/crypto/key_set.h"
#include "qz/error.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/key_set_list.h"

namespace qz::client::account {

struct DecryptedKeySets {
  // The set encrypted by "mp"; none when the account lists no such set.
  std::optional<crypto::KeySet> Primary;
  // Every set opened, in the order opened, the primary first.
  crypto::KeySets KeySets;
};

// The session's key-set endpoint, read through an encrypted request.
Result<protocol::EncryptedKeySets> GetEncryptedKeySets(const log::QZLogger& logger,
                                                    const session::QzSession& session);

// GetEncryptedKeySets, then DecryptEncryptedKeySets.
Result<DecryptedKeySets> GetKeySets(const log::QZLogger& logger, const session::QzSession& session);

// Opens the primary set with the session's MUK (its failure is the error),
// then, in passes over the list until a pass opens nothing, every set whose
// encryptor is already open. A set that cannot be opened, or that opens to
// a key ID other than its "uuid", is left out without a message. Each
// listed set is opened at most once, so the passes always end.
Result<DecryptedKeySets> DecryptEncryptedKeySets(const log::QZLogger& logger,
                                                 const session::QzSession& session,
                                                 const protocol::EncryptedKeySets& encrypted);

}  // namespace qz::client::account
