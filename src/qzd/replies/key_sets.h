// Key sets as the store keeps them (JSON members as text) and as the
// protocol describes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "qz/error.h"
#include "qz/json/reader.h"
#include "qz/protocol/key_set.h"
#include "qzd/store/store.h"

namespace qz::qzd::replies {

// Fails when a stored member is not the JSON it should be.
Result<protocol::EncryptedKeySet> EncryptedKeySetOf(const store::KeySetRecord& record);

// One user's copy of the key set, stored at `now`.
store::KeySetRecord KeySetRecordOf(std::string_view ownerUUID, const protocol::EncryptedKeySet& keySet,
                                   int64_t now);

// The user's own key set, opened by its master unlock key: the set whose
// public key others encrypt to for this user. No value when it has none.
Result<std::optional<store::KeySetRecord>> PrimaryKeySet(store::ReadTx& tx, std::string_view userUUID);

// Reads a stored JSON member into its record type.
template <class T>
Result<T> ReadStored(std::string_view text) {
  return json::Decode<T>(text);
}

}  // namespace qz::qzd::replies
