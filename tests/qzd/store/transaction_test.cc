// Opening a store and running work in its transactions.
#include <atomic>
#include <stdexcept>
#include <thread>

#include "qzd/store/sql/schema.h"
#include "store_fixture.h"
#include "support/wait.h"

namespace qz::qzd::store {
namespace {

TEST_F(StoreTest, NewDatabaseIsAtTheLatestSchema) {
  EXPECT_EQ(*store_->SchemaVersion(), sql::SchemaMigrations().back().version);
  // Opening again applies nothing twice.
  auto again = OpenStore(spec());
  ASSERT_TRUE(again) << again.error().Text();
  EXPECT_EQ(*(*again)->SchemaVersion(), sql::SchemaMigrations().back().version);
}

TEST_F(StoreTest, FailedWorkRollsBack) {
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

TEST_F(StoreTest, ReadsRunBesideTheWriter) {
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
