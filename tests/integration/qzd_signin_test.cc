// qzd serve, driven over HTTP: sign-in, session requests, expiry, signout.
#include <gtest/gtest.h>

#include "integration/qz_db.h"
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
    if (!client_) client_ = std::make_unique<Client>(qzd().Url());
    return *client_;
  }
  Reply keySets(Session& s) { return client().SessionRequest(s, "GET", "/api/v1/account/keysets"); }

  // Moves every session's last use back by `seconds` in the server's store.
  void ageSessions(int seconds) {
    testing::QzDb(qzd()).Exec("UPDATE sessions SET last_used_at = last_used_at - " + std::to_string(seconds));
  }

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

TEST_F(QzdSigninTest, WrongPasswordGets401AndNoSession) {
  auto s = client().SignIn(qzd().Owner().email, "not the password", qzd().Owner().secretKey);
  EXPECT_EQ(s.verify.status, 401);
  EXPECT_EQ(Parse(s.verify)["errorCode"], 102);
  EXPECT_EQ(keySets(s.session).status, 401);
}

TEST_F(QzdSigninTest, MacMismatchGets401) {
  auto s = signInOwner();
  ASSERT_EQ(s.verify.status, 200);
  Reply wrong = client().SessionRequest(s.session, "GET", "/api/v1/account/keysets", std::nullopt, "/api/v1/vaults");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(Parse(wrong), nlohmann::json::parse(R"({"errorCode":102,"errorMessage":"Not authenticated."})"));
  Reply none = client().Send("GET", "/api/v1/account/keysets", "", {{kSessionHeader, s.session.id}});
  EXPECT_EQ(none.status, 401);
  EXPECT_EQ(keySets(s.session).status, 200);
}

TEST_F(QzdSigninTest, IdleSessionExpires) {
  auto s = signInOwner();
  ASSERT_EQ(s.verify.status, 200);
  ageSessions(29 * 60);
  EXPECT_EQ(keySets(s.session).status, 200);  // refreshed the last use
  ageSessions(29 * 60);
  EXPECT_EQ(keySets(s.session).status, 200);
  ageSessions(31 * 60);
  EXPECT_EQ(keySets(s.session).status, 401);
}

TEST_F(QzdSigninTest, SignoutEndsTheSession) {
  auto s = signInOwner();
  ASSERT_EQ(s.verify.status, 200);
  Reply out = client().SessionRequest(s.session, "PUT", "/api/v1/session/signout");
  ASSERT_EQ(out.status, 200) << out.body;
  EXPECT_EQ(s.session.Open(out), nlohmann::json::object());
  EXPECT_EQ(keySets(s.session).status, 401);
}

TEST_F(QzdSigninTest, UnknownAddressLooksLikeAKnownOne) {
  auto key = *crypto::FindAccountKey(qzd().Owner().secretKey);
  auto real = Parse(client().Lookup(qzd().Owner().email, key->UUID()));
  auto decoy = Parse(client().Lookup("stranger@example.com", key->UUID()));
  EXPECT_EQ(decoy["status"], real["status"]);
  EXPECT_EQ(decoy["userAuth"]["method"], real["userAuth"]["method"]);
  EXPECT_EQ(Parse(client().Lookup("stranger@example.com", key->UUID()))["userAuth"]["salt"], decoy["userAuth"]["salt"]);
  auto attempt = client().SignIn("stranger@example.com", "x", "A3-ABCDEF-GHJKLM-NPQRS-TVWXY-Z2345-6789A");
  EXPECT_EQ(attempt.verify.status, 401);
}

}  // namespace
}  // namespace qz::qzdtest
