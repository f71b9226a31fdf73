// qzd serve, driven over HTTP by the client's own crypto: the sign-in, a
// session request, what is refused, and signing out.
#include <gtest/gtest.h>

#include <functional>

#include "qz/protocol/key_set.h"
#include "qzd_test_client.h"
#include "support/qzd_fixture.h"

namespace qz::qzdtest {
namespace {

class QzdSigninTest : public testing::QzdFixture {
 protected:
  Client::Signin signInOwner() {
    const auto& o = qzd().Owner();
    return client().SignIn(o.email, o.password, o.secretKey);
  }
  Client& client() {
    if (!client_) client_ = std::make_unique<Client>(qzd().URL());
    return *client_;
  }
  Reply keySets(Session& s) { return client().SessionRequest(s, "GET", "/api/v1/account/keysets"); }

 private:
  std::unique_ptr<Client> client_;
};

TEST_F(QzdSigninTest, FullSigninOpensTheKeySetsWithTheMasterUnlockKey) {
  auto s = signInOwner();
  ASSERT_EQ(s.verify.status, 200) << s.verify.body;
  EXPECT_EQ(s.verified["userUuid"], qzd().Owner().userUUID);
  EXPECT_EQ(s.verified["accountUuid"], qzd().Owner().accountUUID);

  Reply r = keySets(s.session);
  ASSERT_EQ(r.status, 200) << r.body;
  auto sets = json::Read<protocol::EncryptedKeySets>(s.session.Open(r));
  ASSERT_TRUE(sets);
  const auto* primary = sets->EncryptedByMP();
  ASSERT_NE(primary, nullptr);
  auto key = *crypto::FindAccountKey(qzd().Owner().secretKey);
  auto muk = primary->ComputeMUK(qzd().Owner().email, qzd().Owner().password, *key);
  ASSERT_TRUE(muk);
  auto opened = primary->DecryptWithSymmetricKey(crypto::NewSymmetricKey("mp", *muk));
  ASSERT_TRUE(opened) << opened.error().Text();
  for (const auto& set : *sets->KeySets) {
    if (&set != primary) {
      EXPECT_TRUE(set.DecryptWithKeyPairKey(opened->KeyPair));
    }
  }
}

// What a session request needs, over HTTP against the one server: each
// refusal leaves the good session as it was, and signing out ends it.
// (The rules themselves, idle expiry and decoy lookups included, are
// checked against the API in-process.)
TEST_F(QzdSigninTest, RefusalsOverHTTP) {
  const auto& o = qzd().Owner();
  auto s = signInOwner();
  ASSERT_EQ(s.verify.status, 200) << s.verify.body;
  const std::string keySetsPath = "/api/v1/account/keysets";
  struct Case {
    const char* name;
    std::function<Reply()> send;
  };
  const Case refused[] = {
      {"wrong password", [&] { return client().SignIn(o.email, "not the password", o.secretKey).verify; }},
      {"unknown address",
       [&] { return client().SignIn("stranger@example.com", "x", "A3-ABCDEF-GHJKLM-NPQRS-TVWXY-Z2345-6789A").verify; }},
      {"MAC over another path",
       [&] { return client().SessionRequest(s.session, "GET", keySetsPath, std::nullopt, "/api/v1/vaults"); }},
      {"no MAC", [&] { return client().Send("GET", keySetsPath, "", {{kSessionHeader, s.session.id}}); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    Reply r = c.send();
    EXPECT_EQ(r.status, 401) << r.body;
    EXPECT_EQ(Parse(r)["errorCode"], 102) << r.body;
    EXPECT_EQ(keySets(s.session).status, 200);
  }

  Reply out = client().SessionRequest(s.session, "PUT", "/api/v1/session/signout");
  ASSERT_EQ(out.status, 200) << out.body;
  EXPECT_EQ(s.session.Open(out), nlohmann::json::object());
  EXPECT_EQ(keySets(s.session).status, 401);
}

}  // namespace
}  // namespace qz::qzdtest
