// "qz list events" against a real qzd: pages of the audit log in both
// directions, printed as the server sent them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "integration/people_support.h"
#include "integration/qz_db.h"
#include "qz/protocol/endpoints.h"

namespace qz::testing {
namespace {

// Gives each test an account of its own on the shared server, with a second user to act on and a
// signed-in qz whose token Page() uses.
class EventsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NewAccount("Busy", &owner));
    ASSERT_TRUE(NewUser(owner, "Robin Lee", false, &robin));
    RunResult r = qz({"signin", SharedQzd().URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The raw output is the 43-character token and a line break; only the token may go into
    // --session.
    token = r.out.substr(0, 43);
  }

  // The page as printed: a JSON list without a line break after it.
  nlohmann::json Page(const std::string& eventID, const std::string& direction) {
    RunResult r = qz({"list", "events", eventID, direction, "--session=" + token});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.out.ends_with("\n"));
    // With exceptions turned off, malformed output gives a discarded value and the test fails at
    // its own checks instead of by a throw.
    return nlohmann::json::parse(r.out, nullptr, false);
  }
  static std::vector<int64_t> IDs(const nlohmann::json& page) {
    std::vector<int64_t> ids;
    for (const auto& event : page) ids.push_back(event["eid"]);
    return ids;
  }
  // Counts in the database itself, independent of the paging under test, and for this account
  // alone because other tests use the same server.
  int64_t EventCount() {
    return QzDb(SharedQzd()).Count("SELECT count(*) FROM audit_events WHERE account_uuid = '" + owner.accountUUID + "'");
  }

  QzdUser owner, robin;
  QzUser qz;
  std::string token;
};

TEST_F(EventsCommandTest, PagesThroughTheLogBothWays) {
  // Over a hundred changes, each one event.
  qzdtest::Client client(SharedQzd().URL());
  qzdtest::Session s = SignedInSession(client, owner);
  // 55 rounds of two requests make 110 events. Each round ends with a reactivation, which is why
  // the newest event is expected to be one.
  for (int i = 0; i < 55; ++i) {
    for (const auto* endpoint : {&protocol::kSuspend, &protocol::kReactivate}) {
      qzdtest::Reply r = client.SessionRequest(s, "PUT", protocol::Target(*endpoint, {robin.userUUID}));
      ASSERT_EQ(r.status, 200) << r.body;
    }
  }
  int64_t total = EventCount();
  // Setting up the account and signing in add events to the 110. The total must also stay within
  // 200, since the second page is expected to hold all that the first page of 100 leaves.
  ASSERT_GT(total, 110);

  auto newest = Page("0", "older");
  ASSERT_EQ(newest.size(), 100u);
  EXPECT_EQ(newest[0]["action"], "reactivate");
  EXPECT_EQ(newest[0]["actorUuid"], owner.userUUID);
  EXPECT_EQ(newest[0]["objectUuid"], robin.userUUID);
  std::vector<int64_t> ids = IDs(newest);
  // Sorted when read backwards means the page runs from the newest event to the oldest.
  EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
  // An id that is no number acts as 0, and 0 starts at the newest event in either direction.
  // 4294967296 is 2^32, whose low 32 bits are 0 as well.
  EXPECT_EQ(Page("abc", "older"), newest);
  EXPECT_EQ(Page("4294967296", "older"), newest);  // only the low 32 bits are sent
  EXPECT_EQ(Page("0", "newer"), newest);

  auto older = Page(std::to_string(ids.back()), "older");
  ASSERT_EQ(static_cast<int64_t>(older.size()), total - 100);
  // The event named in the request is not part of the page, so consecutive pages do not overlap.
  EXPECT_LT(older[0]["eid"].get<int64_t>(), ids.back());
  EXPECT_EQ(older.back()["action"], "create");
  EXPECT_EQ(older.back()["objectType"], "account");

  int64_t oldest = older.back()["eid"];
  auto newer = Page(std::to_string(oldest), "newer");
  ASSERT_EQ(newer.size(), 100u);
  // Going newer from the oldest event gives the 100 events right after it, still newest first, so
  // the page's last entry is the second oldest of the log.
  EXPECT_EQ(newer.back()["eid"].get<int64_t>(), older[older.size() - 2]["eid"].get<int64_t>());
  // A direction in other capitals is older.
  EXPECT_EQ(Page(std::to_string(oldest), "Newer"), nlohmann::json::array());
}

TEST_F(EventsCommandTest, SigninAndSignoutAreRecorded) {
  ASSERT_EQ(qz({"signout", "--session=" + token}).status, 0);
  RunResult r = qz({"signin", SharedQzd().URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The sign-out ended the old session, and Page() reads this member, so the new token has to
  // replace it first.
  token = r.out.substr(0, 43);
  auto page = Page("0", "older");
  ASSERT_GE(page.size(), 3u);
  // Newest first: the sign-in just made, the sign-out, then the sign-in done by SetUp().
  EXPECT_EQ(page[0]["action"], "signin");
  EXPECT_EQ(page[1]["action"], "signout");
  EXPECT_EQ(page[2]["action"], "signin");
  EXPECT_EQ(page[0]["objectType"], "device");
}

TEST_F(EventsCommandTest, MissingArguments) {
  for (auto [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"list", "events"}, "Missing argument: event id"},
           {{"list", "events", "0"}, "Missing argument: direction"}}) {
    // args is a copy, so it can be extended here. The session flag does not count as one of the
    // missing arguments.
    args.push_back("--session=" + token);
    RunResult r = qz(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsErrorLine(r.err, message)) << r.err;
  }
}

}  // namespace
}  // namespace qz::testing
