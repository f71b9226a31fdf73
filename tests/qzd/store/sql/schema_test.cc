// The schema's migrations applied to a database that holds rows.
#include "qzd/store/sql/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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
  // The name is pasted into the SQL, so callers pass plain literals. The column name needs its
  // quotes because TABLE is an SQL keyword.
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

// The rows these tests write before migrating hold no secret, so any key will do.
const SecretsKey& unsealedKey() {
  static const SecretsKey key = *SecretsKey::FromBytes(std::string(32, 'k'));
  return key;
}

// The rows must be in the file before StoreTest::SetUp runs, because that call opens the store and
// migrates it. What the tests see through store_ has therefore passed through every migration
// after the first.
class SchemaTest : public StoreTest {
 protected:
  // A database at version 1 with rows in every table that version 2 rebuilds.
  void SetUp() override {
    ASSERT_TRUE(sqlite::MakeDatabaseFilePrivate(path()));  // as the store makes its file
    auto connection = SqliteConnection::Open(path(), 1000);
    ASSERT_TRUE(connection) << connection.error().Text();
    // Only the first migration is applied, so the inserts below land in the tables as version 1
    // shaped them.
    ASSERT_TRUE(Migrate(**connection, kDialect, {SchemaMigrations().at(0)}));
    TransactionOutcome filled = RunTransaction(**connection, "BEGIN", unsealedKey(), [](Tx& t) -> Status {
      QZ_RETURN_IF_ERROR(t.InsertAccount(account()));
      QZ_RETURN_IF_ERROR(t.InsertUser(user("u1", "a@example.com")));
      StoreRowsInMixedOrder(t);
      // The Duo transaction refers to this session by SID, so the session goes in first.
      QZ_RETURN_IF_ERROR(t.InsertSession(SessionRecord{"SID", "u1", "u1", "dev", SessionState::kActive, "", 1, 1}));
      return t.InsertDuoTransaction(DuoTransactionRecord{"TX", "SID", "a", "push", 7});
    });
    ASSERT_TRUE(filled.status) << filled.status.error().Text();
    StoreTest::SetUp();  // opens and migrates the file
  }
  // Must name the file that StoreTest::SetUp opens; otherwise the store would start empty and the
  // prepared rows would go untested.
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
    // This uuid sorts before a, b and c. Finding it last in the list shows that the order follows
    // insertion and not the uuid.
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
  // SQLite can rewrite references when a table is renamed, so a rebuild could leave a child table
  // pointing at a temporary name. These lists would show it.
  EXPECT_EQ(referencedTables(**db, "vault_access"), std::vector<std::string>{"vaults"});
  EXPECT_EQ(referencedTables(**db, "group_memberships"), (std::vector<std::string>{"user_groups", "users"}));
  EXPECT_EQ(referencedTables(**db, "duo_transactions"), (std::vector<std::string>{"duo_devices", "sessions"}));
  // Deleting a row still takes the rows that refer to it along.
  ASSERT_TRUE((*db)->Exec("DELETE FROM vaults WHERE uuid = 'c'"));
  ASSERT_TRUE((*db)->Exec("DELETE FROM user_groups WHERE uuid = 'a'"));
  ASSERT_TRUE((*db)->Exec("DELETE FROM duo_devices WHERE id = 'a'"));
  EXPECT_EQ(count(**db, "vault_access"), 0);
  EXPECT_EQ(count(**db, "group_memberships WHERE group_uuid = 'a'"), 0);
  // Memberships of other groups remain, so the cascade took only the rows of group a.
  EXPECT_EQ(count(**db, "group_memberships"), 2);
  // The one transaction, TX, was made for device a and goes with it, although its session still
  // exists.
  EXPECT_EQ(count(**db, "duo_transactions"), 0);
}

// A database from before the store kept which items refer to which files:
// the references are in the items' JSON only.
class FileReferencesMigrationTest : public StoreTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sqlite::MakeDatabaseFilePrivate(path()));
    auto connection = SqliteConnection::Open(path(), 1000);
    ASSERT_TRUE(connection) << connection.error().Text();
    const auto& all = SchemaMigrations();
    std::vector<Migration> before;
    // Stops at the migration that creates file_references, found by its SQL and not by its number.
    // Migrations added later do not change where this fixture stops.
    for (const Migration& m : all) {
      if (m.sql.find("CREATE TABLE file_references") != std::string::npos) break;
      before.push_back(m);
    }
    ASSERT_TRUE(Migrate(**connection, kDialect, before));
    TransactionOutcome filled = RunTransaction(**connection, "BEGIN", unsealedKey(), [](Tx& t) -> Status {
      QZ_RETURN_IF_ERROR(t.InsertAccount(account()));
      QZ_RETURN_IF_ERROR(t.InsertAccount(AccountRecord{"other", "B", "Other", "A", 1}));
      VaultRecord vault;
      vault.uuid = "v";
      vault.accountUUID = "acct";
      QZ_RETURN_IF_ERROR(t.InsertVault(vault));
      // All three files carry the creation time 100, which the test compares with cutoffs of 1000
      // and 0. Two belong to acct and one to another account.
      for (const auto& [id, account] : {std::pair{"used", "acct"}, {"unused", "acct"}, {"theirs", "other"}})
        QZ_RETURN_IF_ERROR(t.InsertFile(FileRecord{id, account, "u1", 10, "{}", 100}));
      ItemRecord refers;
      refers.vaultUUID = "v";
      refers.uuid = "refers";
      // An item may only name files of its own account; one that names
      // another account's file does not keep it.
      refers.fileReferencesJSON = R"([{"fileId":"used","signature":"s"},{"fileId":"theirs","signature":"s"}])";
      // Copies the first item and then clears its references, so the migration also meets an item
      // with an empty list.
      ItemRecord plain = refers;
      plain.uuid = "plain";
      plain.fileReferencesJSON = "[]";
      QZ_RETURN_IF_ERROR(t.InsertItem(refers));
      return t.InsertItem(plain);
    });
    ASSERT_TRUE(filled.status) << filled.status.error().Text();
    StoreTest::SetUp();  // opens and migrates the file
  }
  std::string path() const { return location_.Folder() + "/qzd.sqlite"; }
};

TEST_F(FileReferencesMigrationTest, ItemsKeepTheFilesTheyReferredTo) {
  tx([](Tx& t) {
    auto unreferenced = [&](int64_t uploadedBy) {
      return KeysOf(*t.ListUnreferencedFiles(uploadedBy, 10), &FileRecord::id);
    };
    // With the cutoff 1000, files created at 100 are old enough to be listed. Only used is absent,
    // because the migration took its reference from the item's JSON.
    EXPECT_EQ(unreferenced(1000), (std::vector<std::string>{"theirs", "unused"}));
    // The file was referred to: released, it goes at once.
    ASSERT_TRUE(t.SetItemFileReferences("v", "refers", {}));
    // With the cutoff 0, files created at 100 are too new, so theirs and unused drop out. The
    // released file is listed whatever its age.
    EXPECT_EQ(unreferenced(0), std::vector<std::string>{"used"});
  });
}

// A database made before vault access was looked up by accessor, holding
// an administrator's membership that earlier provisioning left pending.
class AccessByAccessorTest : public StoreTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sqlite::MakeDatabaseFilePrivate(path()));
    auto connection = SqliteConnection::Open(path(), 1000);
    ASSERT_TRUE(connection) << connection.error().Text();
    // The migrations that came before it, and none after.
    std::vector<Migration> before;
    // Picks the migrations by a name in their SQL, so the fixture keeps its place when the list
    // grows.
    for (const Migration& m : SchemaMigrations()) {
      if (m.sql.find("vault_access_by_accessor") != std::string::npos) break;
      before.push_back(m);
    }
    // If no migration held that name, the loop would take them all and the rows would be written
    // after the change under test. This stops the setup instead.
    ASSERT_LT(before.size(), SchemaMigrations().size());
    ASSERT_TRUE(Migrate(**connection, kDialect, before));
    TransactionOutcome filled = RunTransaction(**connection, "BEGIN", unsealedKey(), [](Tx& t) -> Status {
      QZ_RETURN_IF_ERROR(t.InsertAccount(account()));
      for (const char* uuid : {"owner", "admin"}) QZ_RETURN_IF_ERROR(t.InsertUser(user(uuid, std::string(uuid) + "@x")));
      GroupRecord owners;
      owners.uuid = "owners";
      owners.accountUUID = "acct";
      owners.type = kGroupTypeOwners;
      QZ_RETURN_IF_ERROR(t.InsertGroup(owners));
      QZ_RETURN_IF_ERROR(t.InsertMembership(MembershipRecord{"owners", "owner", "A", kMembershipActive, 0, "keys", 0, 0}));
      // Differs from the owner's membership in two ways: it is pending, and its key field is empty
      // where the owner's holds a value.
      return t.InsertMembership(MembershipRecord{"owners", "admin", "A", kMembershipPending, 0, "", 0, 0});
    });
    ASSERT_TRUE(filled.status) << filled.status.error().Text();
    StoreTest::SetUp();  // opens and migrates the file
  }
  std::string path() const { return location_.Folder() + "/qzd.sqlite"; }
};

TEST_F(AccessByAccessorTest, KeylessPendingMembershipsGoSoThatAnOwnerCanAddThem) {
  tx([](Tx& t) {
    auto members = *t.ListGroupMembers("owners");
    // Two memberships went in and one is left: the migration removed the pending one without keys
    // and kept the active one.
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].memberUUID, "owner");
  });
}

// A database one migration behind: only a verb allowed to upgrade it does,
// and keeps a copy of it as it was first.
class SchemaUpgradeTest : public StoreTest {
 protected:
  // Does not call StoreTest::SetUp, which would migrate the file. Each test calls OpenStore itself
  // and so decides whether upgrading is allowed.
  void SetUp() override {
    ASSERT_TRUE(sqlite::MakeDatabaseFilePrivate(path()));
    auto connection = SqliteConnection::Open(path(), 1000);
    ASSERT_TRUE(connection) << connection.error().Text();
    // Leaves out just the last migration, so the fixture stays one step behind as migrations are
    // added. The tests' latest() - 1 relies on versions being numbered without gaps.
    std::vector<Migration> before(SchemaMigrations().begin(), SchemaMigrations().end() - 1);
    ASSERT_TRUE(Migrate(**connection, kDialect, before));
    // This table belongs to no migration. Its row marks the file, so a copy can be told from a
    // newly made database.
    ASSERT_TRUE((*connection)->Exec("CREATE TABLE kept (n BIGINT); INSERT INTO kept VALUES (7)"));
  }
  std::string path() const { return location_.Folder() + "/qzd.sqlite"; }
  int latest() const { return SchemaMigrations().back().version; }
  // Opens its own connection, so it reads the upgraded file and the copy alike; -1 stands for a
  // version that could not be read.
  int versionOf(const std::string& file) {
    auto db = SqliteConnection::Open(file, 1000);
    EXPECT_TRUE(db) << db.error().Text();
    auto version = CurrentSchemaVersion(**db, kDialect);
    return version.value_or(-1);
  }
};

TEST_F(SchemaUpgradeTest, AnOlderSchemaIsRefusedUnlessUpgradingIsAllowed) {
  // Without a SchemaUpgrade argument, an older schema is an error.
  auto opened = OpenStore(database(), location_.KeyFile());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().Text(), "the database schema (version " + std::to_string(latest() - 1) +
                                       ") is older than this qzd's (version " + std::to_string(latest()) +
                                       "): run qzd serve or qzd migrate once to upgrade it");
  // The refusal comes before any change: the version stays as it was and no copy is made.
  EXPECT_EQ(versionOf(path()), latest() - 1);
  EXPECT_FALSE(std::filesystem::exists(path() + ".before-" + std::to_string(latest() - 1)));
}

TEST_F(SchemaUpgradeTest, UpgradingKeepsACopyOfTheDatabaseAsItWas) {
  std::vector<std::string> notes;
  auto opened = OpenStore(database(), location_.KeyFile(),
                          SchemaUpgrade{true, [&](const std::string& text) { notes.push_back(text); }});
  ASSERT_TRUE(opened) << opened.error().Text();
  // The suffix is the version the copy holds, not the new one: an upgrade from 4 to 5 would leave
  // a file ending in .before-4.
  const std::string copy = path() + ".before-" + std::to_string(latest() - 1);
  EXPECT_EQ(versionOf(path()), latest());
  EXPECT_EQ(versionOf(copy), latest() - 1);
  auto kept = SqliteConnection::Open(copy, 1000);
  ASSERT_TRUE(kept);
  EXPECT_EQ(count(**kept, "kept WHERE n = 7"), 1);
  // Compares all permission bits, so any access for group or others fails the test. The copy holds
  // the same data as the database and needs the same protection.
  EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(notes, std::vector<std::string>{"kept a copy of the database at schema version " +
                                            std::to_string(latest() - 1) + " in " + copy +
                                            " before upgrading it to version " + std::to_string(latest())});
  // Up to date, it opens without another copy or note.
  opened->reset();
  // Upgrading is not allowed in this call, so it succeeds only because the first open left the
  // schema current.
  ASSERT_TRUE(OpenStore(database(), location_.KeyFile()));
  EXPECT_EQ(notes.size(), 1u);
}

}  // namespace
}  // namespace qz::qzd::store::sql
