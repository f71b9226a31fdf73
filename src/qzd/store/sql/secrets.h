// The store's live secrets in their columns, sealed with the key file
// (store/secrets_key.h): sessions' SRP keys, one-time-password seeds, the
// keys that sign file references and every setting (the server secret).
// A binary column holds the sealed bytes (SecretsKey::Seal), a text column
// their base64url (SealText).
//
// A database written before secrets were sealed holds them in the clear.
// Opening it seals them all in place, once, and records in the settings a
// sealed check value, whose presence says "everything here is sealed" and
// whose opening proves that the key file is this database's.
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/secrets_key.h"
#include "qzd/store/sql/connection.h"

namespace qz::qzd::store::sql {

Result<std::string> SealText(const SecretsKey& key, std::string_view secret);
Result<std::string> OpenText(const SecretsKey& key, std::string_view sealed);

struct OpenedSecrets {
  SecretsKey key;
  // Whether secrets were sealed just now: an engine that keeps old pages
  // (SQLite's write-ahead log) should overwrite them.
  bool sealedNow = false;
};

// The key that opens this database's secrets, read from `keyPath`. For a
// database none of whose secrets are sealed yet, a missing key file is
// made, and the secrets are sealed with it, in one transaction begun with
// the engine's `beginWrite`. Fails, saying what to do, when the database's
// secrets are sealed and the key file is missing, is another database's or
// holds no key.
Result<OpenedSecrets> OpenSecrets(Connection& connection, std::string_view beginWrite, const std::string& keyPath);

}  // namespace qz::qzd::store::sql
