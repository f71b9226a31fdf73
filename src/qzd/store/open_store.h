// Opens the store that a --db value names.
#pragma once

#include <memory>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::store {

// "sqlite:PATH" opens (and creates or migrates) the SQLite file at PATH;
// "postgres://...", "postgresql://..." or libpq's key=value pairs
// ("host=db.example dbname=qzd") connect to a PostgreSQL server and migrate
// its schema. Errors never repeat the value, which may hold a password.
//
// The store's secrets are sealed with the key in `keyFile`
// (store/secrets_key.h). With SQLite it is by default the database's path
// followed by ".key"; a PostgreSQL database has no path, so there it must be
// named, and every qzd serving the database needs a copy of the same file. A
// database whose secrets were never sealed gets a new key.
Result<std::unique_ptr<Store>> OpenStore(std::string_view database, std::string_view keyFile = {});

}  // namespace qz::qzd::store
