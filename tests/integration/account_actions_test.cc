// The client's account actions against qzd, with the session that a real
// "qz signin" saved: what they send is what the server answers.
#include <gtest/gtest.h>

#include "integration/people_support.h"
#include "integration/saved_session.h"
#include "qz/client/account.h"
#include "qz/client/people.h"

namespace qz::testing {
namespace {

using protocol::AccountAttr;

// Signs in with the real qz and then works with the session it saved, so the client code runs on a
// session stored the way users have it.
class AccountActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NewAccount("Actions", &owner));
    ASSERT_TRUE(NewUser(owner, "Robin Lee", false, &member));
    RunResult r = qz({"signin", SharedQzd().URL(), owner.email, owner.secretKey, "--output=raw"},
                     owner.password + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first 43 characters of the raw output are the session token, which is needed to open the
    // saved session. What follows it, such as the line end, is cut off.
    auto saved = SavedSession(qz, r.out.substr(0, 43));
    ASSERT_TRUE(saved) << saved.error().Text();
    api = std::make_unique<SessionAPI>(std::move(*saved));
  }

  QzdUser owner, member;
  QzUser qz;
  // A pointer, because the session it is built from exists only once SetUp has signed in.
  std::unique_ptr<SessionAPI> api;
};

TEST_F(AccountActionsTest, FetchTheAccountItsUsersAndGroups) {
  using namespace client;
  client::API& session = **api;
  auto info = GetAccountInfo(session, {AccountAttr::kUsers, AccountAttr::kGroups, AccountAttr::kMe});
  ASSERT_TRUE(info) << info.error().Text();
  EXPECT_EQ(info->UUID, owner.accountUUID);
  ASSERT_TRUE(info->Me);
  EXPECT_EQ(info->Me->UUID, owner.userUUID);
  // The user was created as "Robin Lee": the lookup ignores case, and gives null when nobody
  // matches.
  const protocol::User* robin = FindUser(*info, "ROBIN lee");
  ASSERT_NE(robin, nullptr);
  EXPECT_EQ(robin->UUID, member.userUUID);

  // The key is asked for by name, as an attribute of this one user.
  auto full = GetUser(session, robin->UUID, {protocol::UserAttr::kPubKey});
  ASSERT_TRUE(full) << full.error().Text();
  EXPECT_FALSE(full->PubKey.n.empty());

  const protocol::Group* recovery = FindGroupByType(*info, "R");
  ASSERT_NE(recovery, nullptr);
  auto group = GetGroup(session, recovery->UUID, protocol::GroupAttrs::kPubKey);
  ASSERT_TRUE(group) << group.error().Text();
  ASSERT_TRUE(group->PubKey);
  EXPECT_FALSE(group->PubKey->kid.empty());

  auto overview = GetAccountOverview(session);
  ASSERT_TRUE(overview) << overview.error().Text();
  ASSERT_TRUE(overview->Vaults);
  EXPECT_EQ(overview->Vaults->size(), 1u);
  // With a single vault the text is just its UUID, without a comma.
  EXPECT_EQ(CommaText(*overview), (*overview->Vaults)[0].UUID);

  // The server's status for an unknown user must come through as the error's code.
  auto stranger = GetUser(session, "nobody", {});
  ASSERT_FALSE(stranger);
  EXPECT_EQ(stranger.error().Code(), 404);
}

}  // namespace
}  // namespace qz::testing
