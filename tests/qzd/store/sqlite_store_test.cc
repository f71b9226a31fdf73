#include "qzd/store/sqlite_store.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "qzd/store/open_store.h"
#include "qzd/store/sqlite_schema.h"
#include "support/process.h"

namespace qz::qzd::store {
namespace {

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = SqliteStore::Open(path());
    ASSERT_TRUE(opened) << opened.error().Text();
    store_ = std::move(*opened);
  }
  std::string path() const { return dir_.path() + "/qzd.sqlite"; }

  // Runs the work in a transaction that must succeed.
  void tx(const std::function<void(Tx&)>& work) {
    Status status = store_->Transact([&](Tx& t) -> Status {
      work(t);
      return {};
    });
    ASSERT_TRUE(status) << status.error().Text();
  }

  static AccountRecord account() { return AccountRecord{"acct", "B", "Team", "A", 1}; }
  static UserRecord user(std::string uuid, std::string email) {
    UserRecord u;
    u.uuid = std::move(uuid);
    u.accountUUID = "acct";
    u.email = std::move(email);
    u.state = kUserStateActive;
    u.type = kUserTypeOwner;
    u.keyFormat = "A3";
    u.keyID = "ABCDEF";
    u.auth = crypto::UserAuth{"SRPg-4096", "PBES2g-HS256", 100, "c2FsdA"};
    u.verifierHex = "abc";
    return u;
  }

  testing::TempDir dir_;
  std::unique_ptr<SqliteStore> store_;
};

TEST_F(SqliteStoreTest, NewDatabaseIsAtTheLatestSchema) {
  EXPECT_EQ(*store_->SchemaVersion(), SqliteMigrations().back().version);
  // Opening again applies nothing twice.
  auto again = SqliteStore::Open(path());
  ASSERT_TRUE(again) << again.error().Text();
  EXPECT_EQ(*(*again)->SchemaVersion(), SqliteMigrations().back().version);
}

TEST(SqliteSchemaTest, AppliesMissingMigrationsInOrder) {
  testing::TempDir dir;
  auto connection = Connection::Open(dir.path() + "/m.sqlite", 1000);
  ASSERT_TRUE(connection);
  std::vector<Migration> first{{1, "CREATE TABLE t (a INTEGER)"}};
  ASSERT_TRUE(Migrate(**connection, first));
  ASSERT_TRUE((*connection)->Exec("INSERT INTO t (a) VALUES (7)"));

  // Version 2 depends on the table of version 1 and keeps its rows.
  std::vector<Migration> both{first[0], {2, "ALTER TABLE t ADD COLUMN b TEXT NOT NULL DEFAULT 'x'"}};
  ASSERT_TRUE(Migrate(**connection, both));
  EXPECT_EQ(*CurrentSchemaVersion(**connection), 2);
  auto row = (*connection)->Prepare("SELECT a, b FROM t");
  ASSERT_TRUE(row && *row->Step());
  EXPECT_EQ(row->Int(0), 7);
  EXPECT_EQ(row->Text(1), "x");

  // A build that knows less refuses the newer database.
  Status older = Migrate(**connection, first);
  ASSERT_FALSE(older);
  EXPECT_NE(older.error().Text().find("newer"), std::string::npos);
}

TEST(SqliteSchemaTest, FailingMigrationLeavesTheVersionAlone) {
  testing::TempDir dir;
  auto connection = Connection::Open(dir.path() + "/m.sqlite", 1000);
  ASSERT_TRUE(connection);
  std::vector<Migration> broken{{1, "CREATE TABLE t (a INTEGER)"}, {2, "THIS IS NOT SQL"}};
  EXPECT_FALSE(Migrate(**connection, broken));
  EXPECT_EQ(*CurrentSchemaVersion(**connection), 0);
  EXPECT_FALSE(Migrate(**connection, {{2, "CREATE TABLE u (a)"}}));  // numbering must start at 1
}

TEST_F(SqliteStoreTest, FailedWorkRollsBack) {
  Status failed = store_->Transact([](Tx& t) -> Status {
    QZ_RETURN_IF_ERROR(t.InsertAccount(account()));
    return Fail("stop");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "stop");
  Status threw = store_->Transact([](Tx& t) -> Status {
    QZ_RETURN_IF_ERROR(t.InsertAccount(account()));
    throw std::runtime_error("boom");
  });
  ASSERT_FALSE(threw);
  tx([](Tx& t) { EXPECT_FALSE(*t.FindAccount("acct")); });
  // A constraint violation fails the transaction without crashing.
  tx([](Tx& t) { ASSERT_TRUE(t.InsertAccount(account())); });
  EXPECT_FALSE(store_->Transact([](Tx& t) { return t.InsertAccount(account()); }));
  tx([](Tx& t) { EXPECT_TRUE(*t.FindAccount("acct")); });
}

TEST_F(SqliteStoreTest, UsersByEmailIgnoreCaseAndFollowChanges) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertUser(user("u1", "Alice@Example.com")));
  });
  EXPECT_FALSE(store_->Transact([](Tx& t) { return t.InsertUser(user("u2", "alice@example.COM")); }));
  tx([](Tx& t) {
    auto found = *t.FindUserByEmail("ALICE@example.com");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uuid, "u1");
    EXPECT_EQ(found->email, "Alice@Example.com");
    EXPECT_EQ(found->auth, (crypto::UserAuth{"SRPg-4096", "PBES2g-HS256", 100, "c2FsdA"}));
    found->email = "al@example.com";
    ASSERT_TRUE(t.UpdateUser(*found));
    ASSERT_TRUE(t.PutEmailAlias("Alice@Example.com", "u1"));
    EXPECT_FALSE(*t.FindUserByEmail("alice@example.com"));
    EXPECT_EQ(**t.FindEmailAlias("alice@EXAMPLE.com"), "u1");
    EXPECT_TRUE(*t.FindUserByEmail("AL@example.com"));
  });
}

TEST_F(SqliteStoreTest, SessionsDevicesAndFailures) {
  tx([](Tx& t) {
    SessionRecord s{"SID", "owner", "", "dev", SessionState::kSrpPending, "", 10, 10};
    ASSERT_TRUE(t.InsertSession(s));
    s.state = SessionState::kActive;
    s.key = std::string("\0key\xff", 5);
    s.lastUsedAt = 20;
    ASSERT_TRUE(t.UpdateSession(s));
    auto found = *t.FindSession("SID");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->state, SessionState::kActive);
    EXPECT_EQ(found->key, s.key);
    EXPECT_EQ(found->lastUsedAt, 20);

    DeviceRecord d;
    d.owner = "owner";
    d.uuid = "dev";
    d.name = "laptop";
    ASSERT_TRUE(t.PutDevice(d));
    ASSERT_TRUE(t.SetDeviceState("owner", "dev", kDeviceRemoved, 30));
    d.name = "renamed";
    ASSERT_TRUE(t.PutDevice(d));  // a new description keeps the state
    auto device = *t.FindDevice("owner", "dev");
    EXPECT_EQ(device->name, "renamed");
    EXPECT_EQ(device->state, kDeviceRemoved);
    EXPECT_FALSE(*t.FindDevice("other", "dev"));

    EXPECT_EQ(*t.EndSessionsOfDevice("owner", "dev"), 1);
    EXPECT_EQ((*t.FindSession("SID"))->state, SessionState::kEnded);
    ASSERT_TRUE(t.DeleteSessionsIdleSince(21));
    EXPECT_FALSE(*t.FindSession("SID"));

    for (int64_t when : {100, 200, 300}) ASSERT_TRUE(t.AddSigninFailure("owner", when));
    EXPECT_EQ(*t.CountSigninFailures("owner", 200), 2);
    EXPECT_EQ(*t.CountSigninFailures("someone", 0), 0);
    ASSERT_TRUE(t.ClearSigninFailures("owner"));
    EXPECT_EQ(*t.CountSigninFailures("owner", 0), 0);
  });
}

TEST_F(SqliteStoreTest, SecondFactorsAndAuditEvents) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertUser(user("u1", "a@example.com")));
    ASSERT_TRUE(t.PutTotp(TotpRecord{"u1", std::string("\x01\x00\x02", 3), 6, 30, -1}));
    ASSERT_TRUE(t.SetTotpLastStep("u1", 42));
    auto totp = *t.FindTotp("u1");
    EXPECT_EQ(totp->secret, std::string("\x01\x00\x02", 3));
    EXPECT_EQ(totp->lastStep, 42);
    EXPECT_FALSE(t.SetTotpLastStep("nobody", 1));

    ASSERT_TRUE(t.InsertDuoDevice(DuoDeviceRecord{"D1", "u1", "Phone", "XXX-1234", "phone", {"push", "phone"}, kDuoAllow}));
    ASSERT_TRUE(t.SetDuoDecision("u1", "D1", kDuoNever));
    auto devices = *t.ListDuoDevices("u1");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].capabilities, (std::vector<std::string>{"push", "phone"}));
    EXPECT_EQ(devices[0].decision, kDuoNever);
    EXPECT_FALSE(t.SetDuoDecision("u1", "D2", kDuoAllow));

    int64_t first = *t.InsertAuditEvent(AuditEventRecord{0, "acct", 1, "u1", "signin", "device", "d", "", ""});
    int64_t second = *t.InsertAuditEvent(AuditEventRecord{0, "acct", 2, "u1", "signout", "device", "d", "", ""});
    EXPECT_LT(first, second);
    auto events = *t.ListAuditEvents("acct");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].action, "signout");
  });
}

TEST(OpenStoreTest, NamesTheBackend) {
  testing::TempDir dir;
  EXPECT_TRUE(OpenStore("sqlite:" + dir.path() + "/x.sqlite"));
  auto postgres = OpenStore("postgres://localhost/qzd");
  ASSERT_FALSE(postgres);
  EXPECT_NE(postgres.error().Text().find("not supported"), std::string::npos);
  EXPECT_FALSE(OpenStore("sqlite:"));
  EXPECT_FALSE(OpenStore("mysql://x"));
  EXPECT_FALSE(OpenStore("sqlite:" + dir.path() + "/missing/folder/x.sqlite"));
}

}  // namespace
}  // namespace qz::qzd::store
