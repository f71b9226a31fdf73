// Who may change an account's people and groups, and read its audit log,
// over HTTP: the wrong caller is refused and changes nothing.
#include <gtest/gtest.h>

#include "integration/people_support.h"
#include "integration/qz_db.h"
#include "integration/saved_session.h"
#include "qz/client/people.h"
#include "qz/protocol/endpoints.h"

namespace qz::qzdtest {
namespace {

using testing::QzdUser;
using testing::SharedQzd;

// Sends requests as callers of different standing and compares the reply's status, and the
// database before and after. Each test starts with a new account that has an owner, an
// administrator and a plain member. The server is shared, so everything counted is limited to that
// account. Requests go through the one client, while the session passed along decides who is
// asking; snapshot() reads the tables directly, not through the API under test.
class QzdPeopleTest : public ::testing::Test {
 protected:
  // The account comes first because its owner creates the other two users. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(testing::NewAccount("Acme", &owner));
    ASSERT_TRUE(testing::NewAdministrator(owner, "Ada Admin", &admin));
    ASSERT_TRUE(testing::NewUser(owner, "Robin Lee", false, &member));
    client = std::make_unique<Client>(SharedQzd().URL());
    ownerSession = testing::SignedInSession(*client, owner);
  }

  // Fits endpoints whose path takes a single UUID and which need no body.
  Reply send(Session& s, const protocol::Endpoint& endpoint, std::string_view uuid) {
    return client->SessionRequest(s, std::string(endpoint.method), protocol::Target(endpoint, {uuid}));
  }
  // What the refusals must leave as it was: users, groups and events.
  std::string snapshot() {
    // The three counts are joined into one string, so "3/4/9" means three active users, four
    // groups and nine events. A suspension shows in the first number because only state 'A' is
    // counted, and a refused request that wrote an audit event would show in the last.
    testing::QzDb db(SharedQzd());
    std::string where = " WHERE account_uuid = '" + owner.accountUUID + "'";
    return std::to_string(db.Count("SELECT count(*) FROM users" + where + " AND state = 'A'")) + "/" +
           std::to_string(db.Count("SELECT count(*) FROM user_groups" + where)) + "/" +
           std::to_string(db.Count("SELECT count(*) FROM audit_events" + where));
  }
  // Asks as the owner and returns the first group of the type, or an empty string if there is
  // none.
  std::string groupOfType(const char* type) {
    Reply r = client->SessionRequest(ownerSession, "GET", protocol::Target(protocol::kAccountInfo, {}, {"groups"}));
    EXPECT_EQ(r.status, 200) << r.body;
    nlohmann::json account = ownerSession.Open(r);
    for (const auto& g : account["groups"])
      if (g["type"] == type) return g["uuid"];
    return "";
  }

  QzdUser owner, admin, member;
  std::unique_ptr<Client> client;
  Session ownerSession;
};

TEST_F(QzdPeopleTest, WrongCallersChangeNothing) {
  // The stranger has full rights in an account of its own, so its refusals come from the account
  // boundary and not from a lack of rights.
  QzdUser stranger;
  ASSERT_TRUE(testing::NewAccount("Other", &stranger));
  Session strangerSession = testing::SignedInSession(*client, stranger);
  Session memberSession = testing::SignedInSession(*client, member);
  QzdUser waiting;
  ASSERT_TRUE(testing::NewUser(owner, "Wendy Wait", true, &waiting));
  // The second factor must be on before the sign-in below, which then gets past the password but
  // leaves a session that still awaits the code.
  ASSERT_EQ(SharedQzd().Admin({"mfa", "totp", "--email", waiting.email}).status, 0);
  Session waitingSession = client->SignIn(waiting.email, waiting.password, waiting.secretKey).session;
  std::string owners = groupOfType("O");
  // Taken once all users exist, so that the setup itself does not count as a change.
  std::string before = snapshot();

  struct Case {
    const char* name;
    Session* session;
    const protocol::Endpoint* endpoint;
    std::string uuid;
    int status;
  };
  // The status tells the reason: 404 for something in another account, 403 for a caller of the
  // account who may not do this, 401 for an unfinished sign-in, and 409 for an active user, whom
  // even the owner cannot delete. The one 200 is the stranger reading its own log.
  const Case cases[] = {
      {"stranger suspends", &strangerSession, &protocol::kSuspend, member.userUUID, 404},
      {"stranger deletes a group", &strangerSession, &protocol::kDeleteGroup, owners, 404},
      {"stranger reads a page", &strangerSession, &protocol::kEvents, "", 200},
      {"member suspends", &memberSession, &protocol::kSuspend, admin.userUUID, 403},
      {"member reactivates", &memberSession, &protocol::kReactivate, admin.userUUID, 403},
      {"member deletes", &memberSession, &protocol::kPerson, admin.userUUID, 403},
      {"member deletes a group", &memberSession, &protocol::kDeleteGroup, owners, 403},
      {"before the second factor", &waitingSession, &protocol::kSuspend, member.userUUID, 401},
      {"owner suspended", &ownerSession, &protocol::kSuspend, owner.userUUID, 403},
      {"owner deleted", &ownerSession, &protocol::kPerson, owner.userUUID, 403},
      {"active user deleted", &ownerSession, &protocol::kPerson, member.userUUID, 409},
      {"owners group deleted", &ownerSession, &protocol::kDeleteGroup, owners, 403},
      {"recovery group deleted", &ownerSession, &protocol::kDeleteGroup, groupOfType("R"), 403},
  };
  for (const Case& c : cases) {
    // The events endpoint is told apart by its address, as its path takes two values where send()
    // fills in one.
    Reply r = c.endpoint == &protocol::kEvents
                  ? client->SessionRequest(*c.session, "GET", protocol::Target(protocol::kEvents, {"0", "older"}))
                  : send(*c.session, *c.endpoint, c.uuid);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
  }
  EXPECT_EQ(snapshot(), before);

  // The stranger's page is its own account's log; the member reads none.
  Reply theirs = client->SessionRequest(strangerSession, "GET", protocol::Target(protocol::kEvents, {"0", "older"}));
  for (const auto& event : strangerSession.Open(theirs)) EXPECT_NE(event["actorUuid"], owner.userUUID);
  EXPECT_EQ(client->SessionRequest(memberSession, "GET", protocol::Target(protocol::kEvents, {"0", "older"})).status,
            403);
  EXPECT_EQ(client->SessionRequest(waitingSession, "GET", protocol::Target(protocol::kUsers, {}, {"", "", ""})).status,
            401);
}

TEST_F(QzdPeopleTest, AnAdministratorSuspendsAndTheSessionsEnd) {
  // Signed in before the suspension, since the test needs a live session for the suspension to
  // end.
  Session memberSession = testing::SignedInSession(*client, member);
  Session adminSession = testing::SignedInSession(*client, admin);
  ASSERT_EQ(send(adminSession, protocol::kSuspend, member.userUUID).status, 200);
  EXPECT_EQ(client->SessionRequest(memberSession, "GET", protocol::Target(protocol::kAccountInfo, {})).status, 401);
  // The right password no longer helps: the refusal comes at the verify step, with 403, whereas
  // the old session gets 401.
  EXPECT_EQ(client->SignIn(member.email, member.password, member.secretKey).verify.status, 403);
  EXPECT_EQ(send(adminSession, protocol::kSuspend, admin.userUUID).status, 403);  // not oneself

  Reply suspended = client->SessionRequest(adminSession, "GET", protocol::Target(protocol::kUsers, {}, {"S", "", ""}));
  ASSERT_EQ(suspended.status, 200);
  auto list = adminSession.Open(suspended);
  // Exactly one, as the account is new for this test. It is an ASSERT because list[0] is read
  // next.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["uuid"], member.userUUID);

  ASSERT_EQ(send(adminSession, protocol::kReactivate, member.userUUID).status, 200);
  EXPECT_EQ(client->SignIn(member.email, member.password, member.secretKey).verify.status, 200);
}

// A group is stored only as its creator's client builds it.
TEST_F(QzdPeopleTest, OnlyWellFormedGroupsAreCreated) {
  testing::QzUser qz;
  // The raw output is cut to its first 43 characters below, which leaves the line ending out of
  // the session token.
  auto signin = qz({"signin", SharedQzd().URL(), owner.email, owner.secretKey, "--output=raw"}, owner.password + "\n");
  ASSERT_EQ(signin.status, 0) << signin.err;
  auto saved = testing::SavedSession(qz, signin.out.substr(0, 43));
  ASSERT_TRUE(saved) << saved.error().Text();
  testing::SessionAPI api(*saved);
  auto built = client::NewGroup(*api, "Team", "");
  ASSERT_TRUE(built) << built.error().Text();
  // Carries on the command-line client's session by hand, so that a body of the test's choosing
  // can be posted. The request ID is read only after NewGroup has had use of the same session.
  Session s{saved->UUID, Bytes(saved->RawKey.View()), testing::RequestIDNow(*saved)};
  auto post = [&](const protocol::Group& g) {
    return client->SessionRequest(s, "POST", protocol::Target(protocol::kCreateGroup, {}), json::Encode(g));
  };

  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the other user is
    // passed in for the first case.
    void (*spoil)(protocol::Group&, const QzdUser& other);
  };
  // Each case breaks one property of a group that is otherwise good, so a 400 can be put down to
  // that property. The creator's case swaps in the keyset from the creator's own membership, which
  // is well formed but meant for the wrong holder.
  const Case cases[] = {
      {"another member", [](protocol::Group& g, const QzdUser& o) { g.Memberships[0].MemberUUID = o.userUUID; }},
      {"no member", [](protocol::Group& g, const QzdUser&) { g.Memberships.clear(); }},
      {"two members", [](protocol::Group& g, const QzdUser&) { g.Memberships.push_back(g.Memberships[0]); }},
      {"no public key", [](protocol::Group& g, const QzdUser&) { g.PubKey.reset(); }},
      {"not recoverable", [](protocol::Group& g, const QzdUser&) { g.RecoverableGroupKeyset = {}; }},
      {"recoverable by the creator",
       [](protocol::Group& g, const QzdUser&) { g.RecoverableGroupKeyset = g.Memberships[0].Keyset; }},
      {"a recovery group", [](protocol::Group& g, const QzdUser&) { g.Type = "R"; }},
      {"a path for a name", [](protocol::Group& g, const QzdUser&) { g.UUID = "../x"; }},
  };
  std::string before = snapshot();
  for (const Case& c : cases) {
    // A new copy each time keeps the faults from adding up and leaves the built group intact for
    // the posts below.
    protocol::Group spoilt = *built;
    c.spoil(spoilt, member);
    EXPECT_EQ(post(spoilt).status, 400) << c.name;
  }
  EXPECT_EQ(snapshot(), before);

  // The good group goes last, because storing it would change the snapshot. Posting it again meets
  // its own UUID and gets 409.
  ASSERT_EQ(post(*built).status, 200);
  EXPECT_EQ(post(*built).status, 409);
  Reply keySets = client->SessionRequest(s, "GET", protocol::Target(protocol::kKeySets, {}));
  bool held = false;
  nlohmann::json sets = s.Open(keySets);
  // The creator must now hold the new group's key set, found by matching its UUID with the key ID
  // of the group's public key.
  for (const auto& k : sets["keysets"]) held = held || k["uuid"] == built->PubKey->kid;
  EXPECT_TRUE(held);
}

}  // namespace
}  // namespace qz::qzdtest
