#include "stored_order.h"

#include "store_fixture.h"

namespace qz::qzd::store {
namespace {

TEST_P(StoreTest, ListsKeepTheStoredOrder) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertUser(user("u1", "a@example.com")));
    StoreRowsInMixedOrder(t);
    ExpectStoredOrder(t);
  });
}

}  // namespace
}  // namespace qz::qzd::store
