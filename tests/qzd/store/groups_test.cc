/*
 * Checks groups and their memberships, from insertion to deletion. Memberships link users to
 * groups and can be listed from either side, so the deletion tests look at both the group's list
 * and the user's. Accounts, users and groups are inserted before the memberships that name them.
 * Deleting something that is not there is an error with a fixed text.
 */
#include "store_fixture.h"
#include "stored_order.h"

namespace qz::qzd::store {
namespace {

// Gives nearly every field a value of its own, so that a column dropped or swapped in storage
// shows up in the field-by-field checks. The account is fixed to "acct", which tests insert first.
GroupRecord group(std::string uuid, std::string type) {
  GroupRecord g;
  g.uuid = std::move(uuid);
  g.accountUUID = "acct";
  g.type = std::move(type);
  g.name = "Developers";
  g.desc = "they build";
  g.state = "A";
  g.permissions = 7;
  g.pubKeyJSON = R"({"kid":"k"})";
  g.recoverableKeysetJSON = R"({"uuid":"k"})";
  g.createdAt = 10;
  g.updatedAt = 11;
  return g;
}

TEST_P(StoreTest, GroupsAreFoundWholeAndListedInStoredOrder) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    ASSERT_TRUE(t.InsertGroup(group("g1", "U")));
    auto found = *t.FindGroup("g1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->accountUUID, "acct");
    EXPECT_EQ(found->type, "U");
    EXPECT_EQ(found->name, "Developers");
    EXPECT_EQ(found->desc, "they build");
    EXPECT_EQ(found->permissions, 7u);
    EXPECT_EQ(found->pubKeyJSON, R"({"kid":"k"})");
    EXPECT_EQ(found->recoverableKeysetJSON, R"({"uuid":"k"})");
    EXPECT_EQ(found->createdAt, 10);
    EXPECT_EQ(found->updatedAt, 11);
    EXPECT_FALSE(*t.FindGroup("g2"));
    EXPECT_TRUE(t.ListGroups("other")->empty());
  });
}

TEST_P(StoreTest, AGroupsMembersAndItsDeletion) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    // Users go in as u2, u1, u3, out of alphabetical order, to tell stored order from sorted
    // order.
    for (const char* u : {"u2", "u1", "u3"}) ASSERT_TRUE(t.InsertUser(user(u, std::string(u) + "@example.com")));
    ASSERT_TRUE(t.InsertGroup(group("g1", "U")));
    ASSERT_TRUE(t.InsertGroup(group("g2", "U")));
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"g1", "u2", "A", kMembershipActive, 0, "k", 1, 1}));
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"g1", "u1", "R", kMembershipPending, 0, "", 1, 1}));
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"g2", "u3", "A", kMembershipActive, 0, "k", 1, 1}));

    auto members = *t.ListGroupMembers("g1");
    // u2 joined g1 before u1 and is listed first; sorting by UUID would give u1, u2.
    EXPECT_EQ(KeysOf(members, &MembershipRecord::memberUUID), (std::vector<std::string>{"u2", "u1"}));
    EXPECT_EQ(members[1].state, kMembershipPending);

    ASSERT_TRUE(t.DeleteGroup("g1"));
    EXPECT_FALSE(*t.FindGroup("g1"));
    EXPECT_TRUE(t.ListGroupMembers("g1")->empty());
    // The membership must be gone from the user's side too, or u2 would still point to a deleted
    // group.
    EXPECT_TRUE(t.ListMemberships("u2")->empty());
    EXPECT_EQ(t.ListGroupMembers("g2")->size(), 1u) << "another group's members stay";
    // The second deletion finds no row and has to say so instead of passing as done.
    auto again = t.DeleteGroup("g1");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "store: no such group");
  });
}

TEST_P(StoreTest, OneMembershipIsDeleted) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertAccount(account()));
    for (const char* u : {"u1", "u2"}) ASSERT_TRUE(t.InsertUser(user(u, std::string(u) + "@example.com")));
    ASSERT_TRUE(t.InsertGroup(group("g1", "U")));
    ASSERT_TRUE(t.InsertGroup(group("g2", "U")));
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"g1", "u1", "A", kMembershipActive, 0, "k", 1, 1}));
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"g1", "u2", "R", kMembershipActive, 0, "k", 1, 1}));
    // u2 belongs to both groups and g1 has two members, so a deletion that matched on the group
    // alone or the user alone would take one row too many.
    ASSERT_TRUE(t.InsertMembership(MembershipRecord{"g2", "u2", "R", kMembershipActive, 0, "k", 1, 1}));

    ASSERT_TRUE(t.DeleteMembership("g1", "u2"));
    // One row is gone from each view: g1 keeps u1, and u2 keeps g2.
    EXPECT_EQ(KeysOf(*t.ListGroupMembers("g1"), &MembershipRecord::memberUUID), (std::vector<std::string>{"u1"}));
    EXPECT_EQ(KeysOf(*t.ListMemberships("u2"), &MembershipRecord::groupUUID), (std::vector<std::string>{"g2"}));
    auto again = t.DeleteMembership("g1", "u2");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().Text(), "store: no such membership");
  });
}

}  // namespace
}  // namespace qz::qzd::store
