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
Result<std::unique_ptr<Store>> OpenStore(std::string_view spec);

}  // namespace qz::qzd::store
