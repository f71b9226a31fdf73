// The few places where SQLite and PostgreSQL differ in what the store asks
// of them, gathered in one record per engine. Everything else the store
// writes is SQL both read alike; upserts, for one, are written
// "INSERT ... ON CONFLICT (key) DO UPDATE SET column = excluded.column",
// and new keys come back with "INSERT ... RETURNING".
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::qzd::store::sql {

struct Dialect {
  // Written for the placeholders of schema migrations:
  // {auto_key}: an integer primary key that numbers rows in the order they
  // are inserted.
  std::string_view autoKey;
  // {blob}: the type of a column of bytes.
  std::string_view blob;
  // {stored_order}: sorts a table's rows in the order they were inserted,
  // for copying a table that has no key recording it. An engine that keeps
  // no such order may sort by anything: no database of it predates the
  // order keys, so its tables are empty when a migration copies them.
  std::string_view storedOrder;

  // Begins a transaction that holds off other processes until the schema
  // is migrated.
  std::string_view beginMigration;
  // A query with one parameter, a table's name, whose one row counts the
  // tables of that name in its column "n".
  std::string_view countTables;
};

// The schema SQL with its placeholders ({auto_key}, {blob}, {stored_order})
// written for the engine. Any other "{" is an error: the SQL has no braces of
// its own.
Result<std::string> RenderSchema(std::string_view sql, const Dialect& dialect);

}  // namespace qz::qzd::store::sql
