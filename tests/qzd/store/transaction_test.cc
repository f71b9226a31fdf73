// Opening a store and running work in its transactions.
#include <stdexcept>

#include "qzd/store/sql/schema.h"
#include "store_fixture.h"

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
