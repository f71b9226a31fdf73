// Opening a store and running work in its transactions.
#include <atomic>
#include <stdexcept>
#include <thread>

#include "qzd/store/sql/schema.h"
#include "store_fixture.h"
#include "support/wait.h"

namespace qz::qzd::store {
namespace {

TEST_P(StoreTest, NewDatabaseIsAtTheLatestSchema) {
  EXPECT_EQ(*store_->SchemaVersion(), sql::SchemaMigrations().back().version);
  // Opening again applies nothing twice.
  auto again = OpenStore(database(), location_.KeyFile());
  ASSERT_TRUE(again) << again.error().Text();
  EXPECT_EQ(*(*again)->SchemaVersion(), sql::SchemaMigrations().back().version);
}

TEST_P(StoreTest, FailedWorkRollsBack) {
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

TEST_P(StoreTest, ReadsRunBesideTheWriter) {
  // The writer holds its transaction open until the read has finished; a
  // read that waited for the writer would make the writer give up.
  std::atomic<bool> writing{false}, readDone{false};
  Status written;
  std::thread writer([&] {
    written = store_->Transact([&](Tx& t) -> Status {
      QZ_RETURN_IF_ERROR(t.InsertAccount(account()));
      writing = true;
      if (!testing::WaitFor([&] { return readDone.load(); }, std::chrono::seconds(30), "the read"))
        return Fail("the read waited for the writer");
      return {};
    });
  });
  ASSERT_TRUE(testing::WaitFor([&] { return writing.load(); }, std::chrono::seconds(30), "the writer"));
  Status read = store_->Read([](ReadTx& t) -> Status {
    QZ_ASSIGN_OR_RETURN(auto found, t.FindAccount("acct"));
    EXPECT_FALSE(found) << "a read saw an uncommitted write";
    return {};
  });
  readDone = true;
  writer.join();
  ASSERT_TRUE(read) << read.error().Text();
  ASSERT_TRUE(written) << written.error().Text();

  Status after = store_->Read([](ReadTx& t) -> Status {
    QZ_ASSIGN_OR_RETURN(auto found, t.FindAccount("acct"));
    EXPECT_TRUE(found);
    return Fail("read failed");
  });
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().Text(), "read failed");
}

// Writers of two threads that each read a version and store the next one:
// whatever the engine runs at once, no update is lost and each once-only
// change happens once.
TEST_P(StoreTest, ConcurrentWritersLoseNothing) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    VaultRecord vault;
    vault.uuid = "v";
    vault.accountUUID = "acct";
    ASSERT_TRUE(t.InsertVault(vault));
    ASSERT_TRUE(t.InsertSession(SessionRecord{"SID", "owner", "", "dev", SessionState::kSRPPending, "", 1, 1}));
  });
  constexpr int kRounds = 20;
  std::atomic<int> ready{0}, keysStored{0}, requestsRecorded{0};
  auto writer = [&](std::string key) {
    ready++;
    while (ready < 2) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      Status raised = store_->Transact([](Tx& t) -> Status {
        QZ_ASSIGN_OR_RETURN(auto vault, t.FindVault("v"));
        if (!vault) return Fail("the vault is missing");
        ++vault->contentVersion;
        return t.UpdateVault(*vault);
      });
      EXPECT_TRUE(raised) << raised.error().Text();
      bool stored = false, recorded = false;  // by the run that committed
      Status once = store_->Transact([&](Tx& t) -> Status {
        QZ_ASSIGN_OR_RETURN(stored, t.SetSessionKey("SID", key, 2));
        QZ_ASSIGN_OR_RETURN(recorded, t.RecordSessionRequest("SID", i, "f"));
        return {};
      });
      EXPECT_TRUE(once) << once.error().Text();
      keysStored += stored;
      requestsRecorded += recorded;
    }
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  EXPECT_EQ(keysStored, 1);
  EXPECT_EQ(requestsRecorded, kRounds);
  tx([&](Tx& t) { EXPECT_EQ((*t.FindVault("v"))->contentVersion, VaultRecord{}.contentVersion + 2u * kRounds); });
}

QZ_ON_EVERY_ENGINE(StoreTest);

TEST(OpenStoreTest, NamesTheBackend) {
  testing::TempDir dir;
  EXPECT_TRUE(OpenStore("sqlite:" + dir.path() + "/x.sqlite"));
  EXPECT_FALSE(OpenStore("sqlite:"));
  EXPECT_FALSE(OpenStore("sqlite:" + dir.path() + "/missing/folder/x.sqlite"));
  for (const std::string& unknown : std::vector<std::string>{"mysql://x", "qzd", dir.path() + "/x.sqlite", "host"}) {
    auto refused = OpenStore(unknown);
    ASSERT_FALSE(refused) << unknown;
    EXPECT_EQ(refused.error().Text(), "--db must be sqlite:PATH, postgres://... or PostgreSQL's key=value pairs");
  }
  // Every form of a PostgreSQL address is one; a server that is not there
  // is an error that never shows the password.
  for (std::string unreachable : {"postgres://qzd:s3cret@127.0.0.1:1/qzd", "postgresql://qzd:s3cret@127.0.0.1:1/qzd",
                                  "host=127.0.0.1 port=1 dbname=qzd password=s3cret"}) {
    auto refused = OpenStore(unreachable, dir.path() + "/x.key");
    ASSERT_FALSE(refused) << unreachable;
    EXPECT_TRUE(refused.error().Text().starts_with("postgres: cannot connect: ")) << refused.error().Text();
    EXPECT_EQ(refused.error().Text().find("s3cret"), std::string::npos) << refused.error().Text();
  }
  // libpq would quote the piece of an address it cannot read.
  auto unread = OpenStore("postgres://qzd:s3cret%zz@127.0.0.1:1/qzd", dir.path() + "/x.key");
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().Text().find("s3cret"), std::string::npos) << unread.error().Text();
  // A PostgreSQL database has no path to find its key file beside.
  auto keyless = OpenStore("postgres://qzd@127.0.0.1:1/qzd");
  ASSERT_FALSE(keyless);
  EXPECT_TRUE(keyless.error().Text().starts_with("--db with a PostgreSQL server needs --key-file FILE"))
      << keyless.error().Text();
}

// What only PostgreSQL does: transactions of many connections run at once,
// and one that conflicts with another is run again.
class PostgresStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!location_.Ready()) return;
    for (auto* store : {&store_, &other_}) {
      auto opened = OpenStore(location_.Address(), location_.KeyFile());
      ASSERT_TRUE(opened) << opened.error().Text();
      *store = std::move(*opened);
    }
    ASSERT_TRUE(store_->Transact([](Tx& t) -> Status {
      QZ_RETURN_IF_ERROR(t.InsertAccount(AccountRecord{"acct", "B", "Team", "A", 1}));
      VaultRecord vault;
      vault.uuid = "v";
      vault.accountUUID = "acct";
      return t.InsertVault(vault);
    }));
  }

  // Sets the vault's content version in a transaction of its own.
  void setVersion(uint32_t version) {
    ASSERT_TRUE(other_->Transact([&](Tx& t) -> Status {
      QZ_ASSIGN_OR_RETURN(auto vault, t.FindVault("v"));
      if (!vault) return Fail("the vault is missing");
      vault->contentVersion = version;
      return t.UpdateVault(*vault);
    }));
  }

  uint32_t version() {
    uint32_t v = 0;
    EXPECT_TRUE(store_->Read([&](ReadTx& t) -> Status {
      QZ_ASSIGN_OR_RETURN(auto vault, t.FindVault("v"));
      if (!vault) return Fail("the vault is missing");
      v = vault->contentVersion;
      return {};
    }));
    return v;
  }

  testing::StoreLocation location_{Engine::kPostgres};
  std::unique_ptr<Store> store_, other_;
};

// However the work passes the conflict on (as it came, wrapped in an error
// of its own, or not at all), the transaction does not commit and the work
// runs again on what the other transaction committed.
TEST_F(PostgresStoreTest, AConflictRunsTheWorkAgainOnWhatTheOtherCommitted) {
  enum class Passes { kAsItCame, kWrapped, kNotAtAll };
  for (Passes passes : {Passes::kAsItCame, Passes::kWrapped, Passes::kNotAtAll}) {
    setVersion(1);
    int runs = 0;
    Status status = store_->Transact([&](Tx& t) -> Status {
      ++runs;
      QZ_ASSIGN_OR_RETURN(auto vault, t.FindVault("v"));
      if (runs == 1) setVersion(5);  // commits after this transaction read the vault
      ++vault->contentVersion;
      Status updated = t.UpdateVault(*vault);
      if (!updated && passes == Passes::kWrapped) return Fail("could not raise the version: " + updated.error().Text());
      if (!updated && passes == Passes::kNotAtAll) return {};
      return updated;
    });
    ASSERT_TRUE(status) << status.error().Text();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(version(), 6u);
  }
}

TEST_F(PostgresStoreTest, GivesUpAfterABoundedNumberOfRuns) {
  int runs = 0;
  Status status = store_->Transact([&](Tx& t) -> Status {
    ++runs;
    QZ_ASSIGN_OR_RETURN(auto vault, t.FindVault("v"));
    setVersion(100 + runs);
    ++vault->contentVersion;
    return t.UpdateVault(*vault);
  });
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().Kind(), ErrorKind::kConflict) << status.error().Text();
  EXPECT_EQ(runs, 8);
  EXPECT_EQ(version(), 108u);
}

// Connections that the server dropped (a restart, an administrator) are
// found out and replaced; the transaction runs on a new one.
TEST_F(PostgresStoreTest, LostConnectionsAreReplaced) {
  setVersion(3);
  location_.Database()->Query(
      "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database() "
      "AND pid <> pg_backend_pid()");
  EXPECT_EQ(version(), 3u);
  setVersion(4);
  EXPECT_EQ(version(), 4u);
}

// Text that PostgreSQL cannot hold (a NUL character, bytes that are not
// UTF-8) is refused as such, not cut short or taken for other text.
TEST_F(PostgresStoreTest, TextItCannotHoldIsRefusedAsSuch) {
  for (std::string text : {std::string("v\0tail", 6), std::string("v\xff")}) {
    Status found = store_->Read([&](ReadTx& t) -> Status {
      QZ_ASSIGN_OR_RETURN(auto vault, t.FindVault(text));
      EXPECT_FALSE(vault);
      return {};
    });
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().Kind(), ErrorKind::kUnstorable) << found.error().Text();
  }
}

}  // namespace
}  // namespace qz::qzd::store
