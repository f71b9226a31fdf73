// The SQLite schema as an ordered list of migrations. The table
// schema_version records every migration applied; opening a database runs
// the ones it lacks, in order, inside one transaction.
#pragma once

#include <string>
#include <vector>

#include "qz/error.h"
#include "qzd/store/sqlite_connection.h"

namespace qz::qzd::store {

struct Migration {
  int version;      // 1, 2, 3, ... without gaps
  std::string sql;  // one or more statements
};

// The migrations of this build, oldest first.
const std::vector<Migration>& SqliteMigrations();

// Brings the database up to the last migration of the list. A database at
// a newer version than the list knows is refused.
Status Migrate(Connection& connection, const std::vector<Migration>& migrations);

// The highest migration applied (0 for a new database).
Result<int> CurrentSchemaVersion(Connection& connection);

}  // namespace qz::qzd::store
