/*
 * Runs Migrate against a fresh SQLite file in each test and reads the result back through
 * CurrentSchemaVersion and plain queries. Together the tests fix what a migration list must look
 * like, and what a failed or refused call leaves behind.
 */
#include "qzd/store/sql/migrate.h"

#include <gtest/gtest.h>

#include "qzd/store/sqlite/sqlite_connection.h"
#include "support/process.h"

namespace qz::qzd::store::sql {
namespace {

using sqlite::kDialect;
using sqlite::SqliteConnection;

TEST(MigrateTest, AppliesMissingMigrationsInOrder) {
  testing::TempDir dir;
  auto connection = SqliteConnection::Open(dir.path() + "/m.sqlite", 1000);
  ASSERT_TRUE(connection);
  std::vector<Migration> first{{1, "CREATE TABLE t (a INTEGER)"}};
  ASSERT_TRUE(Migrate(**connection, kDialect, first));
  ASSERT_TRUE((*connection)->Exec("INSERT INTO t (a) VALUES (7)"));

  // Version 2 depends on the table of version 1 and keeps its rows.
  std::vector<Migration> both{first[0], {2, "ALTER TABLE t ADD COLUMN b TEXT NOT NULL DEFAULT 'x'"}};
  // The list holds version 1 again. Running its CREATE TABLE a second time would fail, so success
  // shows that versions already applied are skipped.
  ASSERT_TRUE(Migrate(**connection, kDialect, both));
  EXPECT_EQ(*CurrentSchemaVersion(**connection, kDialect), 2);
  auto row = (*connection)->Prepare("SELECT a, b FROM t");
  ASSERT_TRUE(row && *(*row)->Step());
  EXPECT_EQ((*row)->Int("a"), 7);
  EXPECT_EQ((*row)->Text("b"), "x");

  // A build that knows less refuses the newer database.
  Status older = Migrate(**connection, kDialect, first);
  ASSERT_FALSE(older);
  EXPECT_NE(older.error().Text().find("newer"), std::string::npos);
}

TEST(MigrateTest, FailingMigrationLeavesTheVersionAlone) {
  testing::TempDir dir;
  auto connection = SqliteConnection::Open(dir.path() + "/m.sqlite", 1000);
  ASSERT_TRUE(connection);
  std::vector<Migration> broken{{1, "CREATE TABLE t (a INTEGER)"}, {2, "THIS IS NOT SQL"}};
  EXPECT_FALSE(Migrate(**connection, kDialect, broken));
  // Version 1 is valid SQL, yet the version is 0 and not 1: the migrations of one call count
  // together or not at all.
  EXPECT_EQ(*CurrentSchemaVersion(**connection, kDialect), 0);
  EXPECT_FALSE(Migrate(**connection, kDialect, {{2, "CREATE TABLE u (a)"}}));  // numbering must start at 1
  // An unknown placeholder stops the migration before it runs.
  EXPECT_FALSE(Migrate(**connection, kDialect, {{1, "CREATE TABLE u (a {text})"}}));
  EXPECT_EQ(*CurrentSchemaVersion(**connection, kDialect), 0);
}

}  // namespace
}  // namespace qz::qzd::store::sql
