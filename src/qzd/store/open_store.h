// Opens the store that a --db value names.
#pragma once

#include <memory>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::store {

// "sqlite:PATH" opens (and creates) the SQLite file at PATH;
// "postgres://...", "postgresql://..." or libpq's key=value pairs
// ("host=db.example dbname=qzd") connect to a PostgreSQL server. Errors never repeat the value, which may hold a password.
//
// The store's secrets are sealed with the key in `keyFile`
// (store/secrets_key.h). With SQLite it is by default the database's path
// followed by ".key"; a PostgreSQL database has no path, so there it must be
// named, and every qzd serving the database needs a copy of the same file. A
// database whose secrets were never sealed gets a new key.
// An older schema is upgraded only as `upgrade` allows (store.h).
Result<std::unique_ptr<Store>> OpenStore(std::string_view database, std::string_view keyFile = {},
                                         const SchemaUpgrade& upgrade = {});

}  // namespace qz::qzd::store
