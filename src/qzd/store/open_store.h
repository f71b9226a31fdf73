// Opens the store that a --db value names.
#pragma once

#include <memory>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::store {

// "sqlite:PATH" opens (and creates or migrates) the SQLite file at PATH;
// "postgres://..." and "postgresql://..." are recognised but not supported
// by this build yet. The store's secrets are sealed with the key in
// `keyFile` (store/secrets_key.h), by default the database's path followed
// by ".key"; a database whose secrets were never sealed gets a new one.
Result<std::unique_ptr<Store>> OpenStore(std::string_view spec, std::string_view keyFile = {});

}  // namespace qz::qzd::store
