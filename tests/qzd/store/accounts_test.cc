#include "store_fixture.h"

namespace qz::qzd::store {
namespace {

TEST_F(StoreTest, UsersByEmailIgnoreCaseAndFollowChanges) {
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

}  // namespace
}  // namespace qz::qzd::store
