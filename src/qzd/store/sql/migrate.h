// The schema as an ordered list of migrations, in SQL that every engine
// runs once its placeholders are written for it (see dialect.h). The table
// schema_version records every migration applied; opening a database runs
// the ones it lacks, in order, inside one transaction.
#pragma once

#include <string>
#include <vector>

#include "qz/error.h"
#include "qzd/store/sql/connection.h"
#include "qzd/store/sql/dialect.h"

namespace qz::qzd::store::sql {

struct Migration {
  int version;      // 1, 2, 3, ... without gaps
  std::string sql;  // one or more statements
};

// Brings the database up to the last migration of the list. A database at
// a newer version than the list knows is refused, and so is a list that is
// not numbered 1, 2, 3, ...
Status Migrate(Connection& connection, const Dialect& dialect, const std::vector<Migration>& migrations);

// The highest migration applied (0 for a new database).
Result<int> CurrentSchemaVersion(Connection& connection, const Dialect& dialect);

// The version of the database's schema before this qzd upgrades it: 0 for a
// new database, which is always set up. A schema older than the list's
// last migration is an error unless `mayUpgrade`, saying how to upgrade it.
Result<int> SchemaVersionBeforeUpgrade(Connection& connection, const Dialect& dialect,
                                       const std::vector<Migration>& migrations, bool mayUpgrade);

}  // namespace qz::qzd::store::sql
