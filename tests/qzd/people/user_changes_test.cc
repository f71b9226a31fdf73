/*
 * Checks who may suspend, reactivate and delete users, and what each change leaves in the store. A
 * change runs in its own transaction through the fixture, and the tests then read users, sessions,
 * vaults and the audit log back in further transactions. Refusals are told apart by their status
 * code, and several tests count audit events before and after to show whether anything was
 * recorded. Deletion needs a suspended user, so the tests that reach it suspend first.
 */
#include "qzd/people/user_changes.h"

#include <algorithm>

#include "people_fixture.h"

namespace qz::qzd::people {
namespace {

TEST_F(PeopleTest, WhoMaySuspendWhom) {
  struct Case {
    const char* name;
    const admin::Provisioned* actor;  // none: the operator
    const admin::Provisioned* target;
    int status;  // 0 for success
  };
  // An actor from another account gets the same 404 as for an unknown user, while one inside the
  // account who lacks the right gets 403. Even the operator cannot suspend the owner.
  const Case cases[] = {
      {"a member", &member, &admin, 403},
      {"the owner of another account", &stranger, &member, 404},
      {"an administrator, the owner", &admin, &owner, 403},
      {"the operator, the owner", nullptr, &owner, 403},
      {"an administrator, itself", &admin, &admin, 403},
      {"the owner, an unknown user", &owner, nullptr, 404},
  };
  for (const Case& c : cases) {
    Actor actor = c.actor ? Actor::User(user(*c.actor)) : Actor::Operator();
    std::string target = c.target ? c.target->userUUID : "nobody";
    // Taken before the change, so the comparison at the end of the loop shows that a refused
    // attempt adds no audit event to this account.
    size_t before = events(owner);
    Status refused = change(SuspendUser, actor, target);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().Code(), c.status) << c.name << ": " << refused.error().Text();
    if (c.target) {
      EXPECT_EQ(user(*c.target).state, store::kUserStateActive) << c.name;
    }
    EXPECT_EQ(events(owner), before) << c.name;
  }
}

// Earlier versions left an administrator's owners membership pending until
// an owner handed it the group's keys; such a membership gives nothing.
TEST_F(PeopleTest, APendingOwnersMembershipGivesNoRights) {
  // The membership carries the role "A" but is pending and names no key set. The same actor must
  // still be refused as a plain member.
  tx([&](store::Tx& t) {
    auto owners = *t.FindGroupByType(owner.accountUUID, store::kGroupTypeOwners);
    ASSERT_TRUE(t.InsertMembership(store::MembershipRecord{owners->uuid, member.userUUID, "A",
                                                           store::kMembershipPending, 0, "", kNow, kNow}));
  });
  size_t before = events(owner);
  Status refused = change(SuspendUser, as(member), admin.userUUID);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Code(), 403);
  EXPECT_EQ(user(admin).state, store::kUserStateActive);
  EXPECT_EQ(events(owner), before);
}

TEST_F(PeopleTest, SuspensionEndsSessionsAndIsRecorded) {
  tx([&](store::Tx& t) {
    ASSERT_TRUE(t.InsertSession(store::SessionRecord{"S1", member.userUUID, member.userUUID, "d",
                                                     store::SessionState::kActive, "k", kNow, kNow}));
  });
  size_t before = events(owner);
  // The time is five seconds past provisioning, so the checks on updatedAt and the event time can
  // only pass if this change wrote them.
  ASSERT_TRUE(change(SuspendUser, as(admin), member.userUUID, kNow + 5));
  store::UserRecord suspended = user(member);
  EXPECT_EQ(suspended.state, store::kUserStateSuspended);
  EXPECT_EQ(suspended.updatedAt, kNow + 5);
  tx([&](store::Tx& t) {
    // Suspension keeps the session's row and marks it ended; deletion, tested further down,
    // removes the row.
    EXPECT_EQ((*t.FindSession("S1"))->state, store::SessionState::kEnded);
    auto log = *t.ListAuditEvents(owner.accountUUID);
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back().actorUUID, admin.userUUID);
    EXPECT_EQ(log.back().action, "suspend");
    EXPECT_EQ(log.back().objectType, "user");
    EXPECT_EQ(log.back().objectUUID, member.userUUID);
    EXPECT_EQ(log.back().time, kNow + 5);
  });

  // Again: nothing changes and nothing is recorded.
  ASSERT_TRUE(change(SuspendUser, Actor::Operator(), member.userUUID, kNow + 9));
  // The repeated call succeeds, yet the time stays at kNow + 5 instead of moving to kNow + 9.
  EXPECT_EQ(user(member).updatedAt, kNow + 5);
  EXPECT_EQ(events(owner), before + 1);

  ASSERT_TRUE(change(ReactivateUser, Actor::Operator(), member.userUUID, kNow + 10));
  EXPECT_EQ(user(member).state, store::kUserStateActive);
  tx([&](store::Tx& t) {
    auto log = *t.ListAuditEvents(owner.accountUUID);
    EXPECT_EQ(log.back().action, "reactivate");
    EXPECT_EQ(log.back().actorUUID, "") << "the operator is no user";
  });
}

TEST_F(PeopleTest, OnlyAdministratorsOfTheAccountReactivate) {
  // The target has to be suspended first, or the state checked in the loop would prove nothing
  // about the refusals.
  ASSERT_TRUE(change(SuspendUser, Actor::Operator(), admin.userUUID));
  for (const admin::Provisioned* actor : {&member, &stranger}) {
    Status refused = change(ReactivateUser, as(*actor), admin.userUUID);
    ASSERT_FALSE(refused) << actor->email;
    EXPECT_EQ(refused.error().Code(), actor == &member ? 403 : 404);
    EXPECT_EQ(user(admin).state, store::kUserStateSuspended);
  }
}

TEST_F(PeopleTest, OnlyASuspendedUserIsDeleted) {
  // The owner has the right to delete, so the 409 comes from the member's state alone.
  Status refused = change(DeleteUser, as(owner), member.userUUID);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Code(), 409);
  EXPECT_EQ(refused.error().Message(), "The user must be suspended before it is deleted.");

  // These targets are active too, yet the answer is 403 and not 409: missing rights are reported
  // ahead of the wrong state.
  for (auto [actor, target] : {std::pair{&admin, &owner}, std::pair{&member, &admin}}) {
    Status no = change(DeleteUser, as(*actor), target->userUUID);
    ASSERT_FALSE(no);
    EXPECT_EQ(no.error().Code(), 403) << no.error().Text();
  }
}

TEST_F(PeopleTest, DeletionTakesTheUsersOwnRowsAndVaultsNobodyElseOpens) {
  std::string personal, shared;
  tx([&](store::Tx& t) {
    // Indexing the first entry relies on provisioning having given each user access to a vault.
    personal = (*t.ListVaultAccessOf("user", member.userUUID))[0].vaultUUID;
    // The owner's personal vault, shared with the member too.
    shared = (*t.ListVaultAccessOf("user", owner.userUUID))[0].vaultUUID;
    // The shared vault now has two accessors, the owner and the member. Deleting the member must
    // take one entry and leave the vault, while the personal vault loses its last accessor and
    // goes.
    store::VaultAccessRecord entry;
    entry.vaultUUID = shared;
    entry.accessorType = "user";
    entry.accessorUUID = member.userUUID;
    ASSERT_TRUE(t.InsertVaultAccess(entry));
    ASSERT_TRUE(t.InsertSession(store::SessionRecord{"S1", member.userUUID, member.userUUID, "d",
                                                     store::SessionState::kActive, "k", kNow, kNow}));
  });
  ASSERT_TRUE(change(SuspendUser, Actor::Operator(), member.userUUID));
  ASSERT_TRUE(change(DeleteUser, as(admin), member.userUUID));
  tx([&](store::Tx& t) {
    EXPECT_FALSE(*t.FindUserByUUID(member.userUUID));
    EXPECT_FALSE(*t.FindUserByEmail("member@example.com"));
    EXPECT_TRUE(t.ListKeySets(member.userUUID)->empty());
    EXPECT_TRUE(t.ListVaultAccessOf("user", member.userUUID)->empty());
    EXPECT_FALSE(*t.FindSession("S1"));
    auto vaults = *t.ListVaults(owner.accountUUID);
    auto has = [&](const std::string& uuid) {
      return std::any_of(vaults.begin(), vaults.end(), [&](const auto& v) { return v.uuid == uuid; });
    };
    EXPECT_FALSE(has(personal)) << "nobody can open it any more";
    EXPECT_TRUE(has(shared));
    EXPECT_EQ(t.ListVaultAccess(shared)->size(), 1u);
    // The event refers to the user by UUID and stays readable after the user's row is gone.
    auto log = *t.ListAuditEvents(owner.accountUUID);
    EXPECT_EQ(log.back().action, "delete");
    EXPECT_EQ(log.back().objectUUID, member.userUUID);
  });
}

}  // namespace
}  // namespace qz::qzd::people
