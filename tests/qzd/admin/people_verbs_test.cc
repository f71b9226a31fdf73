// The operator's verbs for people: "user list", "user suspend",
// "user reactivate" and "events".
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "qzd/admin/verbs.h"
#include "qzd/people/people_fixture.h"

namespace qz::qzd::people {
namespace {

using admin::VerbIo;

// What one verb left behind: 0 or 1 as its status, its results in out and its complaints in err.
struct VerbRun {
  int status;
  std::string out;
  std::string err;
};

// Runs the verbs in process against the database of PeopleTest. Its owner, admin and member share
// one account, while stranger owns another, so a test can tell whether a verb stays within one
// account.
class PeopleVerbsTest : public PeopleTest {
 protected:
  // Parses the arguments with the verb's own flag specs, as a command line would be, then calls
  // the verb with string streams in place of the standard ones. The input is empty, so this suits
  // verbs that read nothing.
  VerbRun run(int (*verb)(const flag::Flags&, VerbIo), std::vector<flag::VerbFlag> specs,
              std::vector<std::string> args) {
    // Put in front of the caller's arguments, so every verb works on the same database that the
    // fixture reads back through tx and user.
    args.insert(args.begin(), {"--db", dbAddress()});
    auto flags = flag::Parse(args, specs);
    EXPECT_TRUE(flags) << flags.error().Text();
    std::istringstream in;
    std::ostringstream out, err;
    int status = verb(*flags, VerbIo{in, out, err});
    return {status, out.str(), err.str()};
  }
  VerbRun userList(std::vector<std::string> args) {
    return run(admin::RunUserList, admin::UserListFlags(), std::move(args));
  }
};

TEST_F(PeopleVerbsTest, UserListShowsEachUserOnALine) {
  // Builds the expected row: user UUID, account UUID, e-mail, name, type and state, parted by
  // tabs. The fixture's users share one name, and all are active here.
  auto line = [](const admin::Provisioned& p, const char* type) {
    return p.userUUID + "\t" + p.accountUUID + "\t" + p.email + "\tPat Person\t" + type + "\tA\n";
  };
  VerbRun one = userList({"--account", owner.accountUUID});
  EXPECT_EQ(one.status, 0) << one.err;
  // Users come by creation time, and those made in the same second by
  // UUID; these may or may not share a second, so compare the lines as a set.
  std::vector<std::string> expected{line(owner, "O"), line(admin, "A"), line(member, "R")};
  std::vector<std::string> lines;
  // Cuts the output after each newline and keeps the newline, so that the pieces equal what line
  // builds: "x\ny\n" gives "x\n" and "y\n". Text after the last newline would be dropped.
  for (size_t at = 0, end; (end = one.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(one.out.substr(at, end + 1 - at));
  std::sort(expected.begin(), expected.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, expected) << one.out;

  VerbRun all = userList({});
  EXPECT_EQ(all.status, 0);
  // The account's whole output must appear as one unbroken block, so the full listing keeps an
  // account's users together and in the same order.
  EXPECT_NE(all.out.find(one.out), std::string::npos);
  EXPECT_NE(all.out.find(line(stranger, "O")), std::string::npos);

  VerbRun unknown = userList({"--account", "nosuchaccount"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "qzd: no account nosuchaccount\n");
}

TEST_F(PeopleVerbsTest, SuspendAndReactivateFollowTheAccountsRules) {
  VerbRun refused = run(admin::RunUserSuspend, admin::UserStateFlags(), {"--email", owner.email});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "qzd: The account's owner cannot be suspended.\n");
  // The refusal must also leave the stored state alone.
  EXPECT_EQ(user(owner).state, "A");

  // The address is typed in another case than the stored one and must still find the member.
  VerbRun suspended = run(admin::RunUserSuspend, admin::UserStateFlags(), {"--email", "MEMBER@example.com"});
  EXPECT_EQ(suspended.status, 0) << suspended.err;
  EXPECT_EQ(suspended.out, "");
  EXPECT_EQ(user(member).state, "S");
  tx([&](store::Tx& t) {
    auto log = *t.ListAuditEvents(owner.accountUUID);
    EXPECT_EQ(log.back().action, "suspend");
    // A verb runs for the operator and not for a signed-in user, so the event has an empty actor.
    EXPECT_EQ(log.back().actorUUID, "");
  });

  VerbRun back = run(admin::RunUserReactivate, admin::UserStateFlags(), {"--email", member.email});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(user(member).state, "A");

  VerbRun nobody = run(admin::RunUserReactivate, admin::UserStateFlags(), {"--email", "nobody@example.com"});
  EXPECT_EQ(nobody.status, 1);
  EXPECT_EQ(nobody.err, "qzd: no user with the e-mail address nobody@example.com\n");
}

TEST_F(PeopleVerbsTest, EventsPrintsTheNewestAsJSONLines) {
  // Three rounds leave six events that alternate between suspend and reactivate. The newest is
  // therefore a reactivate and the one before it a suspend, which the two lines below must show in
  // that order.
  for (int i = 0; i < 3; ++i) {
    run(admin::RunUserSuspend, admin::UserStateFlags(), {"--email", member.email});
    run(admin::RunUserReactivate, admin::UserStateFlags(), {"--email", member.email});
  }
  VerbRun two = run(admin::RunEvents, admin::EventsFlags(), {"--account", owner.accountUUID, "--limit", "2"});
  EXPECT_EQ(two.status, 0) << two.err;
  std::istringstream lines(two.out);
  std::string newest, next, none;
  ASSERT_TRUE(std::getline(lines, newest) && std::getline(lines, next));
  // The third read must fail: a limit of 2 gives two lines and no more.
  EXPECT_FALSE(std::getline(lines, none));
  EXPECT_NE(newest.find(R"("action":"reactivate","objectType":"user","objectUuid":")" + member.userUUID + "\""),
            std::string::npos)
      << newest;
  EXPECT_NE(next.find(R"("action":"suspend")"), std::string::npos) << next;
  // Searching backwards from position 0 can only match at the very start, so this checks that eid
  // is the first member.
  EXPECT_EQ(newest.rfind(R"({"eid":)", 0), 0u) << newest;

  VerbRun all = run(admin::RunEvents, admin::EventsFlags(), {"--account", owner.accountUUID});
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 6 + 4);  // and the provisioning's four
  VerbRun unknown = run(admin::RunEvents, admin::EventsFlags(), {"--account", "nosuchaccount"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "qzd: no account nosuchaccount\n");
  // A limit of 0 is refused, not taken as "none" or "no limit".
  EXPECT_EQ(run(admin::RunEvents, admin::EventsFlags(), {"--account", owner.accountUUID, "--limit", "0"}).status, 1);
}

TEST_F(PeopleVerbsTest, AccountListShowsEveryAccount) {
  VerbRun all = run(admin::RunAccountList, admin::AccountListFlags(), {});
  EXPECT_EQ(all.status, 0) << all.err;
  for (const auto* p : {&owner, &stranger})
    EXPECT_NE(all.out.find(p->accountUUID + "\t"), std::string::npos) << all.out;
  // Four people but two accounts, since admin and member belong to the owner's. One line each,
  // with no heading.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 2);
}

// As an administrator's deletion: an active user, and the owner, are refused
// and stay; a suspended user goes, with an event naming no actor.
TEST_F(PeopleVerbsTest, UserDeleteDeletesOnlyASuspendedUserOtherThanTheOwner) {
  VerbRun active = run(admin::RunUserDelete, admin::UserStateFlags(), {"--email", member.email});
  EXPECT_EQ(active.status, 1);
  // Only the prefix is compared, which leaves the wording of the refusal free.
  EXPECT_NE(active.err.find("qzd: "), std::string::npos);
  EXPECT_EQ(user(member).state, "A");
  VerbRun theOwner = run(admin::RunUserDelete, admin::UserStateFlags(), {"--email", owner.email});
  EXPECT_EQ(theOwner.status, 1);
  EXPECT_EQ(user(owner).state, "A");

  // An ASSERT, because the deletion below can succeed only once the member is suspended.
  ASSERT_EQ(run(admin::RunUserSuspend, admin::UserStateFlags(), {"--email", member.email}).status, 0);
  VerbRun deleted = run(admin::RunUserDelete, admin::UserStateFlags(), {"--email", member.email});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  tx([&](store::Tx& t) {
    // The star unwraps the store's result; what is tested is the optional user inside it, which
    // must be empty. The account's audit log outlives the user.
    EXPECT_FALSE(*t.FindUserByUUID(member.userUUID));
    auto log = *t.ListAuditEvents(owner.accountUUID);
    EXPECT_EQ(log.back().action, "delete");
    EXPECT_EQ(log.back().actorUUID, "");
  });
}

TEST_F(PeopleVerbsTest, UserUnlockForgetsEveryFailureOfTheUserOnly) {
  // The member fails from two sources and the admin from one of the same two. Forgetting by source
  // instead of by user would therefore show up in the admin's tally.
  tx([&](store::Tx& t) {
    for (const char* source : {"device D from 192.0.2.1", "new devices from 192.0.2.2"})
      ASSERT_TRUE(t.AddSigninFailure(member.userUUID, source, kNow));
    ASSERT_TRUE(t.AddSigninFailure(admin.userUUID, "new devices from 192.0.2.2", kNow));
  });
  VerbRun unlocked = run(admin::RunUserUnlock, admin::UserStateFlags(), {"--email", member.email});
  EXPECT_EQ(unlocked.status, 0) << unlocked.err;
  // The number counts what was removed across both of the member's sources.
  EXPECT_EQ(unlocked.out, "forgot 2 failed sign-ins\n");
  tx([&](store::Tx& t) {
    EXPECT_EQ(t.TallySigninFailures(member.userUUID, "new devices from 192.0.2.2", 0)->count, 0);
    EXPECT_EQ(t.TallySigninFailures(admin.userUUID, "new devices from 192.0.2.2", 0)->count, 1);
    auto log = *t.ListAuditEvents(owner.accountUUID);
    EXPECT_EQ(log.back().action, "unlock");
    EXPECT_EQ(log.back().objectUUID, member.userUUID);
  });
  // Nothing to forget: nothing recorded.
  VerbRun again = run(admin::RunUserUnlock, admin::UserStateFlags(), {"--email", member.email});
  EXPECT_EQ(again.out, "forgot 0 failed sign-ins\n");
  tx([&](store::Tx& t) { EXPECT_EQ(t.ListAuditEvents(owner.accountUUID)->back().action, "unlock"); });
}

TEST_F(PeopleVerbsTest, SessionListAndEnd) {
  // One record is changed and inserted again, so each session inherits what is not reassigned.
  // SESSIONB keeps DEVICEA and the end time kNow + 60, and PENDING still belongs to the admin.
  // DECOY has an owner that is no user and an empty userUUID.
  tx([&](store::Tx& t) {
    store::SessionRecord s{"SESSIONA", member.userUUID, member.userUUID, "DEVICEA", store::SessionState::kActive,
                           Bytes("k"), kNow, kNow + 60};
    ASSERT_TRUE(t.InsertSession(s));
    s.id = "SESSIONB";
    s.owner = s.userUUID = admin.userUUID;
    s.createdAt = kNow + 1;
    ASSERT_TRUE(t.InsertSession(s));
    s.id = "PENDING";
    s.state = store::SessionState::kMFAPending;
    ASSERT_TRUE(t.InsertSession(s));
    s.id = "DECOY";
    s.owner = "decoy";
    s.userUUID = "";
    s.state = store::SessionState::kActive;
    ASSERT_TRUE(t.InsertSession(s));
  });
  VerbRun all = run(admin::RunSessionList, admin::SessionListFlags(), {});
  EXPECT_EQ(all.status, 0) << all.err;
  // Only the two active sessions of real users are listed. The last two columns are creation and
  // expiry: SESSIONA runs from 22:13:20 to 22:14:20, the 60 seconds set above, and SESSIONB starts
  // one second later but expires at the same time.
  EXPECT_EQ(all.out, "SESSIONA\tmember@example.com\tDEVICEA\t\t2023-11-14T22:13:20Z\t2023-11-14T22:14:20Z\n"
                     "SESSIONB\tadmin@example.com\tDEVICEA\t\t2023-11-14T22:13:21Z\t2023-11-14T22:14:20Z\n");
  VerbRun one = run(admin::RunSessionList, admin::SessionListFlags(), {"--email", admin.email});
  // SESSIONB is the last line, so the rest of the text from its id on is exactly the admin's
  // listing.
  EXPECT_EQ(one.out, all.out.substr(all.out.find("SESSIONB")));

  // Only a signed-in session of a user ends; the others stay as they were.
  for (const char* id : {"PENDING", "DECOY", "NOSUCH"}) {
    // A pending, a decoy and an unknown id get the same message, so the reply does not tell them
    // apart.
    VerbRun refused = run(admin::RunSessionEnd, admin::SessionEndFlags(), {"--id", id});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, std::string("qzd: no signed-in session ") + id + "\n");
  }
  VerbRun ended = run(admin::RunSessionEnd, admin::SessionEndFlags(), {"--id", "SESSIONA"});
  EXPECT_EQ(ended.status, 0) << ended.err;
  tx([&](store::Tx& t) {
    // An ended session stays in the store with a new state; it is not removed.
    EXPECT_EQ((*t.FindSession("SESSIONA"))->state, store::SessionState::kEnded);
    EXPECT_EQ((*t.FindSession("SESSIONB"))->state, store::SessionState::kActive);
    EXPECT_EQ((*t.FindSession("PENDING"))->state, store::SessionState::kMFAPending);
    auto log = *t.ListAuditEvents(owner.accountUUID);
    EXPECT_EQ(log.back().action, "signout");
    // The sign-out event has the device as its object and puts the user in auxUUID.
    EXPECT_EQ(log.back().objectUUID, "DEVICEA");
    EXPECT_EQ(log.back().auxUUID, member.userUUID);
  });
  // With SESSIONA ended, the unfiltered listing shrinks to the admin's line.
  EXPECT_EQ(run(admin::RunSessionList, admin::SessionListFlags(), {}).out, one.out);
}

}  // namespace
}  // namespace qz::qzd::people
