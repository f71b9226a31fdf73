/*
 * Checks the life of an invitation: stored, found by the hash of its token, then either used or
 * revoked. Use and revocation exclude each other, and the first to succeed is final. The tests
 * read the record back afterwards to see that a refused attempt changed nothing.
 */
#include "store_fixture.h"

namespace qz::qzd::store {
namespace {

InvitationRecord invitation(std::string id, int64_t createdAt) {
  InvitationRecord i;
  i.id = std::move(id);
  // Reads i.id and not the parameter, which was moved from on the line above.
  i.tokenHash = "hash-of-" + i.id;
  i.kind = kInvitationUser;
  i.accountUUID = "acct";
  i.email = "fern@example.com";
  i.name = "Fern Ash";
  i.admin = true;
  i.iterations = 1000;
  i.createdAt = createdAt;
  // Expiry is derived from creation: an invitation made at 20 expires at 3620.
  i.expiresAt = createdAt + 3600;
  return i;
}

TEST_P(StoreTest, InvitationsAreFoundByTheirTokensHashAndListedOldestFirst) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertInvitation(invitation("b", 20)));
    ASSERT_TRUE(t.InsertInvitation(invitation("a", 30)));
    // c shares its time with b and is inserted last, yet it must be listed ahead of a, which is
    // younger at 30.
    ASSERT_TRUE(t.InsertInvitation(invitation("c", 20)));
    auto found = *t.FindInvitationByTokenHash("hash-of-b");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "b");
    EXPECT_EQ(found->kind, "user");
    EXPECT_EQ(found->accountUUID, "acct");
    EXPECT_EQ(found->email, "fern@example.com");
    EXPECT_EQ(found->name, "Fern Ash");
    EXPECT_TRUE(found->admin);
    EXPECT_EQ(found->iterations, 1000u);
    EXPECT_EQ(found->createdAt, 20);
    EXPECT_EQ(found->expiresAt, 3620);
    EXPECT_EQ(found->usedAt, 0);
    EXPECT_EQ(found->revokedAt, 0);
    EXPECT_EQ(found->userUUID, "");
    // The ID is no substitute for the token's hash.
    EXPECT_FALSE(*t.FindInvitationByTokenHash("b"));
    auto listed = t.ListInvitations();
    ASSERT_TRUE(listed);
    std::vector<std::string> ids;
    for (const auto& i : *listed) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "a"}));
  });
}

TEST_P(StoreTest, AnInvitationIsUsedOrRevokedOnce) {
  tx([](Tx& t) {
    ASSERT_TRUE(t.InsertInvitation(invitation("a", 20)));
    ASSERT_TRUE(t.InsertInvitation(invitation("b", 20)));
    // The boolean tells whether this call changed the invitation, so a refusal or an unknown ID is
    // false and not an error.
    EXPECT_TRUE(*t.UseInvitation("a", "user-1", 50));
    EXPECT_FALSE(*t.UseInvitation("a", "user-2", 60));
    EXPECT_FALSE(*t.RevokeInvitation("a", 60));
    EXPECT_TRUE(*t.RevokeInvitation("b", 70));
    EXPECT_FALSE(*t.UseInvitation("b", "user-3", 80));
    EXPECT_FALSE(*t.RevokeInvitation("nosuch", 80));
    // The first star unwraps the result, the second the optional record. The values are those of
    // the first call: time 50 and user-1, not 60 and user-2.
    auto a = **t.FindInvitationByTokenHash("hash-of-a");
    EXPECT_EQ(a.usedAt, 50);
    EXPECT_EQ(a.userUUID, "user-1");
    EXPECT_EQ(a.revokedAt, 0);
    auto b = **t.FindInvitationByTokenHash("hash-of-b");
    EXPECT_EQ(b.usedAt, 0);
    EXPECT_EQ(b.revokedAt, 70);
  });
}

}  // namespace
}  // namespace qz::qzd::store
