// Fetching the user's key sets and opening every one that the master
// unlock key can reach.
#pragma once

#include <optional>
#include <string_view>

#include "qz/client/api.h"
#include "qz/crypto/key_set.h"
#include "qz/error.h"
#include "qz/protocol/key_set.h"

namespace qz::client {

struct DecryptedKeySets {
  // The set encrypted by "mp"; none when the account lists no such set.
  std::optional<crypto::KeySet> Primary;
  // Every set opened, in the order opened, the primary first.
  crypto::KeySets KeySets;
};

// The user's key sets as the server keeps them.
Result<protocol::EncryptedKeySets> GetEncryptedKeySets(API& api);

// GetEncryptedKeySets, then DecryptEncryptedKeySets with the session's
// master unlock key.
Result<DecryptedKeySets> GetKeySets(API& api);

// Opens the primary set with the master unlock key (its failure is the error),
// then, in passes over the list until a pass opens nothing, every set whose
// encryptor is already open. A set that cannot be opened, or that opens to
// a key ID other than its "uuid", is left out without a message. Each
// listed set is opened at most once, so the passes always end.
Result<DecryptedKeySets> DecryptEncryptedKeySets(std::string_view muk, const protocol::EncryptedKeySets& encrypted);

}  // namespace qz::client
