// The account record, the overview, a user and a group, as qzd serves them
// to a signed-in user over HTTP, and to nobody else.
#include <gtest/gtest.h>

#include "integration/people_support.h"
#include "qz/protocol/endpoints.h"

namespace qz::qzdtest {
namespace {

using testing::QzdUser;
using testing::SharedQzd;

// Checks which parts of an account qzd sends for the attributes a request names, and which callers
// it turns away. SetUp makes an account with an owner and a second user on the server that
// SharedQzd() returns and signs the owner in. The tests build a target with protocol::Target and
// send it through get(), which checks the status and opens the reply with the session that asked.
// Expected values come from the UUIDs and addresses of the users made here.
class QzdAccountTest : public ::testing::Test {
 protected:
  // The order matters: the member is added through the owner, and the session needs the client. A
  // failed ASSERT here makes gtest skip the test body, so tests can rely on all four fields.
  void SetUp() override {
    ASSERT_TRUE(testing::NewAccount("Acme", &owner));
    ASSERT_TRUE(testing::NewUser(owner, "Robin Lee", false, &member));
    client = std::make_unique<Client>(SharedQzd().URL());
    ownerSession = testing::SignedInSession(*client, owner);
  }

  // The actual status, not the expected one, decides how the body is read: a 200 is sealed and
  // needs the session to open it, anything else is plain JSON. A wrong status is recorded but does
  // not stop the test.
  nlohmann::json get(Session& s, const std::string& target, int status = 200) {
    Reply r = client->SessionRequest(s, "GET", target);
    EXPECT_EQ(r.status, status) << target << ": " << r.body;
    return r.status == 200 ? s.Open(r) : Parse(r);
  }
  // The attributes travel as one comma-separated value, such as "me,users"; an empty string leaves
  // the attribute list off altogether.
  static std::string account(std::string_view attrs = "") {
    return attrs.empty() ? protocol::Target(protocol::kAccountInfo, {})
                         : protocol::Target(protocol::kAccountInfo, {}, {attrs});
  }

  QzdUser owner, member;
  std::unique_ptr<Client> client;
  Session ownerSession;
};

TEST_F(QzdAccountTest, AccountRecordHasOnlyTheAskedParts) {
  auto bare = get(ownerSession, account());
  EXPECT_EQ(bare["uuid"], owner.accountUUID);
  EXPECT_EQ(bare["name"], "Acme");
  // Parts that were not asked for must be absent, not merely empty.
  for (const char* part : {"me", "users", "groups", "vaults"}) EXPECT_FALSE(bare.contains(part)) << part;

  auto full = get(ownerSession, account("me,users,groups,vaults,billing"));
  EXPECT_EQ(full["me"]["uuid"], owner.userUUID);
  EXPECT_FALSE(full["me"]["pubKey"].value("kid", "").empty());
  // Users made in the same second are listed by UUID: look each one up.
  ASSERT_EQ(full["users"].size(), 2u);
  // Gives a null value when no user matches, so the checks below fail instead of throwing.
  auto user = [&](const std::string& uuid) {
    for (const auto& u : full["users"])
      if (u["uuid"] == uuid) return u;
    return nlohmann::json();
  };
  EXPECT_FALSE(user(owner.userUUID).empty());
  auto robin = user(member.userUUID);
  EXPECT_EQ(robin["email"], member.email);
  EXPECT_EQ(robin["firstName"], "Robin");
  EXPECT_EQ(robin["lastName"], "Lee");
  std::vector<std::string> types;
  for (const auto& g : full["groups"]) types.push_back(g["type"]);
  // The order counts too: UserAndGroupWithTheirParts takes index 1 as the "O" group.
  EXPECT_EQ(types, (std::vector<std::string>{"R", "O"}));
  ASSERT_EQ(full["vaults"].size(), 1u);
  EXPECT_EQ(full["vaults"][0]["type"], "P");
  EXPECT_EQ(full["vaults"][0]["access"][0]["accessorUuid"], owner.userUUID);
  EXPECT_EQ(full["vaults"][0]["groupUUIDs"], nlohmann::json::array());
}

TEST_F(QzdAccountTest, EveryoneSeesOnlyTheVaultsItCanOpen) {
  Session memberSession = testing::SignedInSession(*client, member);
  auto mine = get(memberSession, account("vaults"));
  ASSERT_EQ(mine["vaults"].size(), 1u);
  auto ownerVaults = get(ownerSession, account("vaults"));
  EXPECT_NE(mine["vaults"][0]["uuid"], ownerVaults["vaults"][0]["uuid"]);

  auto overview = get(memberSession, protocol::Target(protocol::kAccountOverview, {}));
  ASSERT_EQ(overview["vaults"].size(), 1u);
  EXPECT_EQ(overview["vaults"][0]["uuid"], mine["vaults"][0]["uuid"]);
  EXPECT_FALSE(overview["notifier"].get<std::string>().empty());
}

TEST_F(QzdAccountTest, UserAndGroupWithTheirParts) {
  auto plain = get(ownerSession, protocol::Target(protocol::kUser, {member.userUUID}));
  EXPECT_EQ(plain["email"], member.email);
  // The record keeps a pubKey object even when the key is not asked for; value() would throw on
  // null.
  EXPECT_EQ(plain["pubKey"].value("kid", ""), "");
  auto withKey = get(ownerSession, protocol::Target(protocol::kUser, {member.userUUID}, {"pubkey,groups"}));
  EXPECT_FALSE(withKey["pubKey"].value("n", "").empty());

  auto groups = get(ownerSession, account("groups"))["groups"];
  std::string owners = groups[1]["uuid"];
  auto g = get(ownerSession, protocol::Target(protocol::kGroup, {owners}, {"pubkey"}));
  EXPECT_EQ(g["type"], "O");
  EXPECT_FALSE(g["pubKey"].value("kid", "").empty());
  // Each part is asked for alone, here and below, to show that one does not bring the other along.
  EXPECT_FALSE(g.contains("memberships"));
  auto members = get(ownerSession, protocol::Target(protocol::kGroup, {owners}, {"memberships"}));
  ASSERT_EQ(members["memberships"].size(), 1u);
  EXPECT_EQ(members["memberships"][0]["memberUuid"], owner.userUUID);
  EXPECT_FALSE(members.contains("pubKey"));
}

// Another account's user reads nothing of this one, and a session that
// still waits for its second factor reads nothing at all.
TEST_F(QzdAccountTest, WrongCallersAreRefused) {
  QzdUser stranger;
  ASSERT_TRUE(testing::NewAccount("Other", &stranger));
  Session strangerSession = testing::SignedInSession(*client, stranger);
  std::string groupUUID = get(ownerSession, account("groups"))["groups"][0]["uuid"];

  // The UUID belongs to a real user, yet the answer is 404 with the words for a missing one.
  EXPECT_EQ(get(strangerSession, protocol::Target(protocol::kUser, {member.userUUID}, {"pubkey"}), 404)["errorMessage"],
            "User not found.");
  get(strangerSession, protocol::Target(protocol::kGroup, {groupUUID}, {"pubkey"}), 404);
  // The target names no account: the session alone decides whose record comes back.
  auto theirs = get(strangerSession, account("users,groups"));
  EXPECT_EQ(theirs["uuid"], stranger.accountUUID);
  EXPECT_EQ(theirs["users"].size(), 1u);

  QzdUser waiting;
  ASSERT_TRUE(testing::NewUser(owner, "Wendy Wait", false, &waiting));
  // The second factor is switched on before the sign-in, so the password proof still gives 200 but
  // the session stays unfinished.
  ASSERT_EQ(SharedQzd().Admin({"mfa", "totp", "--email", waiting.email}).status, 0);
  auto s = client->SignIn(waiting.email, waiting.password, waiting.secretKey);
  ASSERT_EQ(s.verify.status, 200) << s.verify.body;
  // Even the waiting user's own record is refused.
  for (const std::string& target :
       {account("me"), protocol::Target(protocol::kAccountOverview, {}),
        protocol::Target(protocol::kUser, {waiting.userUUID}), protocol::Target(protocol::kGroup, {groupUUID})})
    get(s.session, target, 401);
}

}  // namespace
}  // namespace qz::qzdtest
