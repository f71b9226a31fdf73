// The schema's migrations applied to a database that holds rows.
#include "qzd/store/sql/schema.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../store_fixture.h"
#include "../stored_order.h"
#include "qzd/store/sql/transaction.h"
#include "qzd/store/sqlite/private_file.h"
#include "qzd/store/sqlite/sqlite_connection.h"

namespace qz::qzd::store::sql {
namespace {

using sqlite::kDialect;
using sqlite::SqliteConnection;

// The table each foreign key of `table` points to.
std::vector<std::string> referencedTables(Connection& db, const std::string& table) {
  auto s = db.Prepare("SELECT \"table\" FROM pragma_foreign_key_list('" + table + "')");
  EXPECT_TRUE(s) << s.error().Text();
  auto tables = All<std::string>(**s, [](const Row& row) { return row.Text("table"); });
  EXPECT_TRUE(tables) << tables.error().Text();
  std::vector<std::string> out = tables.value_or(std::vector<std::string>{});
  std::sort(out.begin(), out.end());
  return out;
}

int64_t count(Connection& db, const std::string& sql) {
  auto s = db.Prepare("SELECT count(*) AS n FROM " + sql);
  EXPECT_TRUE(s) << s.error().Text();
  auto n = One<int64_t>(**s, [](const Row& row) { return row.Int("n"); });
  return n && *n ? **n : -1;
}

class SchemaTest : public StoreTest {
 protected:
  // A database at version 1 with rows in every table that version 2 rebuilds.
  void SetUp() override {
    ASSERT_TRUE(sqlite::MakeDatabaseFilePrivate(path()));  // as the store makes its file
    auto connection = SqliteConnection::Open(path(), 1000);
    ASSERT_TRUE(connection) << connection.error().Text();
    ASSERT_TRUE(Migrate(**connection, kDialect, {SchemaMigrations().at(0)}));
    TransactionOutcome filled = RunTransaction(**connection, "BEGIN", [](Tx& t) -> Status {
      QZ_RETURN_IF_ERROR(t.InsertAccount(account()));
      QZ_RETURN_IF_ERROR(t.InsertUser(user("u1", "a@example.com")));
      StoreRowsInMixedOrder(t);
      QZ_RETURN_IF_ERROR(t.InsertSession(SessionRecord{"SID", "u1", "u1", "dev", SessionState::kActive, "", 1, 1}));
      return t.InsertDuoTransaction(DuoTransactionRecord{"TX", "SID", "a", "push", 7});
    });
    ASSERT_TRUE(filled.status) << filled.status.error().Text();
    StoreTest::SetUp();  // opens and migrates the file
  }
  std::string path() const { return location_.Folder() + "/qzd.sqlite"; }
};

TEST_F(SchemaTest, OrderKeysKeepEveryRowAndItsOrder) {
  EXPECT_EQ(*store_->SchemaVersion(), SchemaMigrations().back().version);
  tx([](Tx& t) {
    ExpectStoredOrder(t);
    auto duo = *t.FindDuoTransaction("TX");
    ASSERT_TRUE(duo);
    EXPECT_EQ(duo->deviceID, "a");
    // New rows follow the copied ones.
    VaultRecord newest;
    newest.uuid = "0";
    newest.accountUUID = "acct";
    ASSERT_TRUE(t.InsertVault(newest));
    EXPECT_EQ(KeysOf(*t.ListVaults("acct"), &VaultRecord::uuid), (std::vector<std::string>{"c", "a", "b", "0"}));
  });
}

TEST_F(SchemaTest, RebuiltTablesKeepTheirForeignKeys) {
  store_.reset();
  auto db = SqliteConnection::Open(path(), 1000);
  ASSERT_TRUE(db) << db.error().Text();
  EXPECT_EQ(count(**db, "pragma_foreign_key_check"), 0);
  EXPECT_EQ(referencedTables(**db, "vault_access"), std::vector<std::string>{"vaults"});
  EXPECT_EQ(referencedTables(**db, "group_memberships"), (std::vector<std::string>{"user_groups", "users"}));
  EXPECT_EQ(referencedTables(**db, "duo_transactions"), (std::vector<std::string>{"duo_devices", "sessions"}));
  // Deleting a row still takes the rows that refer to it along.
  ASSERT_TRUE((*db)->Exec("DELETE FROM vaults WHERE uuid = 'c'"));
  ASSERT_TRUE((*db)->Exec("DELETE FROM user_groups WHERE uuid = 'a'"));
  ASSERT_TRUE((*db)->Exec("DELETE FROM duo_devices WHERE id = 'a'"));
  EXPECT_EQ(count(**db, "vault_access"), 0);
  EXPECT_EQ(count(**db, "group_memberships WHERE group_uuid = 'a'"), 0);
  EXPECT_EQ(count(**db, "group_memberships"), 2);
  EXPECT_EQ(count(**db, "duo_transactions"), 0);
}

}  // namespace
}  // namespace qz::qzd::store::sql
