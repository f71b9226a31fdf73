/*
 * Picks the storage engine from the form of the database string, settles which key file goes with
 * it, and returns the opened store behind the common interface.
 */
#include "qzd/store/open_store.h"

#include "qzd/store/postgres/postgres_store.h"
#include "qzd/store/sqlite/sqlite_store.h"

namespace qz::qzd::store {

Result<std::unique_ptr<Store>> OpenStore(std::string_view database, std::string_view keyFile,
                                         const SchemaUpgrade& upgrade) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (database.starts_with(kSqlite)) {
    std::string path(database.substr(kSqlite.size()));
    if (path.empty()) return Fail("--db sqlite: needs a file path");
    // For sqlite:/var/q.db without a key file, the key path becomes /var/q.db.key.
    std::string key = keyFile.empty() ? path + ".key" : std::string(keyFile);
    QZ_ASSIGN_OR_RETURN(auto store, sqlite::SqliteStore::Open(path, key, upgrade));
    return std::unique_ptr<Store>(std::move(store));
  }
  if (postgres::IsConnectionString(database)) {
    // Checked before Open, so a missing key file name fails without contacting the server.
    if (keyFile.empty())
      return Fail("--db with a PostgreSQL server needs --key-file FILE: the key that seals the database's "
                  "secrets, a copy of which every qzd serving the database holds");
    QZ_ASSIGN_OR_RETURN(auto store, postgres::PostgresStore::Open(std::string(database), std::string(keyFile), upgrade));
    return std::unique_ptr<Store>(std::move(store));
  }
  // A bare file path ends here too, since only the prefix selects SQLite.
  return Fail("--db must be sqlite:PATH, postgres://... or PostgreSQL's key=value pairs");
}

}  // namespace qz::qzd::store
