/*
 * Checks how the store keeps accounts, users, email aliases and key sets: lookup by address,
 * listing order, and what a deletion takes along. The tests are parameterized, so each one runs
 * again for every parameter the fixture is given. Most do their writes and reads in a single
 * transaction, so the reads see that transaction's own changes.
 */
#include "store_fixture.h"
#include "stored_order.h"

namespace qz::qzd::store {
namespace {

TEST_P(StoreTest, UsersByEmailIgnoreCaseAndFollowChanges) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertUser(user("u1", "Alice@Example.com")));
  });
  // The address differs from the stored one only in case and must count as taken. The insert has a
  // transaction of its own, so its failure does not touch the one used for the later checks.
  EXPECT_FALSE(store_->Transact([](Tx& t) { return t.InsertUser(user("u2", "alice@example.COM")); }));
  tx([](Tx& t) {
    auto found = *t.FindUserByEmail("ALICE@example.com");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uuid, "u1");
    EXPECT_EQ(found->email, "Alice@Example.com");
    EXPECT_EQ(found->auth, (crypto::UserAuth{"SRPg-4096", "PBES2g-HS256", 100, "c2FsdA"}));
    // After the rename the old address is found only as an alias, because the lookup by email does
    // not follow aliases.
    found->email = "al@example.com";
    ASSERT_TRUE(t.UpdateUser(*found));
    ASSERT_TRUE(t.PutEmailAlias("Alice@Example.com", "u1"));
    EXPECT_FALSE(*t.FindUserByEmail("alice@example.com"));
    EXPECT_EQ(**t.FindEmailAlias("alice@EXAMPLE.com"), "u1");
    EXPECT_TRUE(*t.FindUserByEmail("AL@example.com"));
  });
}

TEST_P(StoreTest, UsersListOldestFirstWithinTheirAccount) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertAccount(AccountRecord{"other", "B", "Other", "A", 0}));
    // This user is inserted first and has the lowest UUID, but the latest creation time. It must
    // come last, so neither insertion order nor plain UUID order would pass.
    UserRecord later = user("u0", "later@example.com");
    later.createdAt = 20;
    ASSERT_TRUE(t.InsertUser(later));
    for (const char* uuid : {"u2", "u1"}) {
      UserRecord u = user(uuid, std::string(uuid) + "@example.com");
      u.createdAt = 10;  // the same second: ordered by UUID
      ASSERT_TRUE(t.InsertUser(u));
    }
    UserRecord elsewhere = user("x1", "x@example.com");
    elsewhere.accountUUID = "other";
    ASSERT_TRUE(t.InsertUser(elsewhere));

    EXPECT_EQ(KeysOf(*t.ListUsers("acct"), &UserRecord::uuid), (std::vector<std::string>{"u1", "u2", "u0"}));
    EXPECT_TRUE(t.ListUsers("nobody")->empty());
    EXPECT_EQ(KeysOf(*t.ListAccounts(), &AccountRecord::uuid), (std::vector<std::string>{"other", "acct"}));
  });
}

TEST_P(StoreTest, DeletingAUserTakesWhatIsItsOwn) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertUser(user("u1", "a@example.com")));
    ASSERT_TRUE(t.InsertUser(user("u2", "b@example.com")));
    // Both users get a key set with the same UUID, which is allowed because a key set is
    // identified by its owner and UUID together. A deletion matching the UUID alone would take the
    // second user's copy too.
    for (const char* owner : {"u1", "u2"}) {
      KeySetRecord k;
      k.ownerUUID = owner;
      k.uuid = "primary";
      ASSERT_TRUE(t.InsertKeySet(k));
    }
    ASSERT_TRUE(t.PutEmailAlias("old@example.com", "u1"));
    GroupRecord g;
    g.uuid = "g";
    g.accountUUID = "acct";
    ASSERT_TRUE(t.InsertGroup(g));
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"g", "u1", "R", kMembershipActive, 0, "primary", 1, 1}));
    ASSERT_TRUE(t.PutTOTP(TOTPRecord{"u1", "secret", 6, 30, -1}));

    ASSERT_TRUE(t.DeleteUser("u1"));
    EXPECT_FALSE(*t.FindUserByUUID("u1"));
    EXPECT_TRUE(t.ListKeySets("u1")->empty());
    EXPECT_FALSE(*t.FindEmailAlias("old@example.com"));
    EXPECT_TRUE(t.ListGroupMembers("g")->empty());
    EXPECT_FALSE(*t.FindTOTP("u1"));
    EXPECT_EQ(t.ListKeySets("u2")->size(), 1u) << "another user's rows stay";
    EXPECT_TRUE(*t.FindGroup("g"));

    // Deleting a user who is already gone is an error, not a silent success.
    auto again = t.DeleteUser("u1");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "store: no such user");
  });
}

TEST_P(StoreTest, DeletingOneCopyOfAKeySet) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertUser(user("u1", "a@example.com")));
    for (const char* uuid : {"primary", "group"}) {
      KeySetRecord k;
      k.ownerUUID = "u1";
      k.uuid = uuid;
      ASSERT_TRUE(t.InsertKeySet(k));
    }
    // Only the named copy goes; the owner's other key set stays.
    ASSERT_TRUE(t.DeleteKeySet("u1", "group"));
    EXPECT_EQ(KeysOf(*t.ListKeySets("u1"), &KeySetRecord::uuid), (std::vector<std::string>{"primary"}));
    auto missing = t.DeleteKeySet("u1", "group");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().Text(), "store: no such key set");
  });
}

}  // namespace
}  // namespace qz::qzd::store
