#include "store_fixture.h"

namespace qz::qzd::store {
namespace {

FileRecord file(std::string id, std::string account) {
  return FileRecord{std::move(id), std::move(account), "u1", 4294967295u, R"({"kid":"k"})", 1700000000};
}

TEST_P(StoreTest, AFileIsFoundWholeOnlyInItsAccount) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertAccount(AccountRecord{"other", "B", "Other", "A", 1}));
    ASSERT_TRUE(t.InsertFile(file("f1", "acct")));
    EXPECT_EQ(*t.FindFile("acct", "f1"), file("f1", "acct"));
    EXPECT_EQ(*t.FindFile("other", "f1"), std::nullopt);
    EXPECT_EQ(*t.FindFile("acct", "f2"), std::nullopt);
  });
}

TEST_P(StoreTest, AFileIDIsTakenOnce) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertFile(file("f1", "acct")));
  });
  Status again = store_->Transact([](Tx& t) { return t.InsertFile(file("f1", "acct")); });
  EXPECT_FALSE(again);
}

}  // namespace
}  // namespace qz::qzd::store
