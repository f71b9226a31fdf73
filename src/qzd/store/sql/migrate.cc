/*
 * Brings a database up to the newest migration and tells which version it has. Migrate wraps
 * applyMissing in one transaction, so either every missing step is applied and recorded or none
 * is. The highest row of schema_version is the current version, which both the upgrade and the
 * check before it read through CurrentSchemaVersion.
 */
#include "qzd/store/sql/migrate.h"

#include <ctime>

namespace qz::qzd::store::sql {
namespace {

constexpr char kVersionTable[] =
    "CREATE TABLE IF NOT EXISTS schema_version ("
    " version INTEGER PRIMARY KEY,"
    " applied_at BIGINT NOT NULL)";

int readCount(const Row& row) { return static_cast<int>(row.Int("n")); }

Status applyMissing(Connection& connection, const Dialect& dialect, const std::vector<Migration>& migrations) {
  QZ_RETURN_IF_ERROR(connection.Exec(kVersionTable));
  // Read inside the transaction that Migrate began, so versions committed by a process that held
  // it earlier are seen.
  QZ_ASSIGN_OR_RETURN(int current, CurrentSchemaVersion(connection, dialect));
  int latest = migrations.empty() ? 0 : migrations.back().version;
  if (current > latest)
    return Fail("the database schema (version " + std::to_string(current) +
                ") is newer than this qzd knows (version " + std::to_string(latest) + ")");
  int expected = 1;
  for (const Migration& migration : migrations) {
    // Checked before the skip below, so applied migrations must be numbered right too. With
    // version 2 stored and migrations 1 to 3, the first two are skipped and 3 runs.
    if (migration.version != expected) return Fail("migrations are not numbered 1, 2, 3, ...");
    ++expected;
    if (migration.version <= current) continue;
    QZ_ASSIGN_OR_RETURN(std::string sql, RenderSchema(migration.sql, dialect));
    QZ_RETURN_IF_ERROR(connection.Exec(sql));
    QZ_ASSIGN_OR_RETURN(auto insert,
                        connection.Prepare("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)"));
    QZ_RETURN_IF_ERROR(insert->Bind(migration.version, static_cast<int64_t>(std::time(nullptr))).Run());
  }
  return {};
}

}  // namespace

Result<int> CurrentSchemaVersion(Connection& connection, const Dialect& dialect) {
  QZ_ASSIGN_OR_RETURN(auto exists, connection.Prepare(dialect.countTables));
  exists->Bind("schema_version");
  QZ_ASSIGN_OR_RETURN(auto tables, One(*exists, readCount));
  // Looked up first because selecting from a missing table is an error; a database without the
  // table is at version 0.
  if (tables.value_or(0) == 0) return 0;
  QZ_ASSIGN_OR_RETURN(auto query, connection.Prepare("SELECT coalesce(max(version), 0) AS n FROM schema_version"));
  QZ_ASSIGN_OR_RETURN(auto version, One(*query, readCount));
  return version.value_or(0);
}

Result<int> SchemaVersionBeforeUpgrade(Connection& connection, const Dialect& dialect,
                                       const std::vector<Migration>& migrations, bool mayUpgrade) {
  QZ_ASSIGN_OR_RETURN(int current, CurrentSchemaVersion(connection, dialect));
  int latest = migrations.empty() ? 0 : migrations.back().version;
  // Version 0 passes even without mayUpgrade, since a new database has no older schema to upgrade.
  // A newer schema passes as well; applyMissing is what refuses it.
  if (current > 0 && current < latest && !mayUpgrade)
    return Fail("the database schema (version " + std::to_string(current) + ") is older than this qzd's (version " +
                std::to_string(latest) + "): run qzd serve or qzd migrate once to upgrade it");
  return current;
}

Status Migrate(Connection& connection, const Dialect& dialect, const std::vector<Migration>& migrations) {
  QZ_RETURN_IF_ERROR(connection.Exec(dialect.beginMigration));
  Status status = applyMissing(connection, dialect, migrations);
  if (!status) {
    (void)connection.Exec("ROLLBACK");
    // Returns the error that stopped the migration; the outcome of the rollback is dropped so that
    // it cannot hide it.
    return status;
  }
  if (Status commit = connection.Exec("COMMIT"); !commit) {
    (void)connection.Exec("ROLLBACK");
    return commit;
  }
  return {};
}

}  // namespace qz::qzd::store::sql
