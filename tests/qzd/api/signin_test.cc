// A whole sign-in through the handlers, checked with the client's own
// crypto: the SRP key agrees, the verification hashes match, and the key
// sets that come back open with the master unlock key.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"
#include "qz/protocol/key_set.h"
#include "qz/srp/group.h"

namespace qz::qzd::api {
namespace {

class SigninTest : public ::testing::TestWithParam<testing::Engine> {
 protected:
  Harness h{{}, testing::EngineOf(*this)};
};

TEST_P(SigninTest, FullSigninOpensTheKeySets) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200) << a.verify.body;
  const auto& v = a.verified;
  EXPECT_EQ(v["accountUuid"], h.account.accountUUID);
  EXPECT_EQ(v["userUuid"], h.account.userUUID);
  EXPECT_FALSE(v.contains("mfa"));
  auto key = *crypto::FindAccountKey(h.account.secretKey);
  // The server's hash proves what it got: the digest of the session ID's
  // digest and that of the client's hash as sent.
  using crypto::sha::Sha256;
  std::string clientHash = protocol::ClientVerifyHash(key->UUID(), a.session.id);
  EXPECT_EQ(v["serverVerifyHash"], base64::RawURLEncode(Sha256(Sha256(a.session.id) + Sha256(clientHash))));
  // The members come in the documented order.
  std::string text = a.session.OpenText(a.verify);
  EXPECT_EQ(text.find("{\"notifier\":"), 0u) << text;
  EXPECT_LT(text.find("\"userUuid\""), text.find("\"serverVerifyHash\""));

  Response r = h.SessionCall(a.session, "GET", "/api/v1/account/keysets");
  ASSERT_EQ(r.status, 200) << r.body;
  auto sets = json::Read<protocol::EncryptedKeySets>(a.session.Open(r));
  ASSERT_TRUE(sets) << sets.error().Text();
  EXPECT_EQ(sets->Version, 1);
  ASSERT_EQ(sets->KeySets->size(), 3u);  // primary, recovery group, owners group
  const auto* primary = sets->EncryptedByMP();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->EncSymKey.Alg, "PBES2g-HS256");
  EXPECT_EQ(primary->EncSymKey.P2C, 1000);
  auto muk = primary->ComputeMUK(h.account.email, kPassword, *key);
  ASSERT_TRUE(muk);
  auto opened = primary->DecryptWithSymmetricKey(crypto::NewSymmetricKey("mp", *muk));
  ASSERT_TRUE(opened) << opened.error().Text();
  for (const auto& set : *sets->KeySets) {
    if (&set == primary) continue;
    EXPECT_EQ(set.EncryptedBy, opened->KID);
    EXPECT_TRUE(set.DecryptWithKeyPairKey(opened->KeyPair)) << set.UUID;
  }
}

TEST_P(SigninTest, WrongPasswordIs401AndGrantsNothing) {
  SigninAttempt a = h.SignIn(h.account.email, "wrong password", h.account.secretKey);
  EXPECT_EQ(a.verify.status, 401);
  EXPECT_EQ(parse(a.verify)["errorCode"], 102);
  // The client's key never became a session.
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 401);
  Status checked = h.Store().Transact([&](store::Tx& tx) -> Status {
    auto session = *tx.FindSession(a.session.id);
    EXPECT_EQ(session->state, store::SessionState::kEnded);
    EXPECT_EQ(tx.TallySigninFailures(h.account.userUUID, "new devices from " + h.remoteAddress, 0)->count, 1);
    return {};
  });
  EXPECT_TRUE(checked);
}

TEST_P(SigninTest, WrongSecretKeyFailsLikeAWrongPassword) {
  auto key = *crypto::FindAccountKey(h.account.secretKey);
  // Same key ID, other secret part: the lookup is real, the proof is not.
  std::string other = key->Format() + key->UUID() + std::string(26, 'Z');
  SigninAttempt a = h.SignIn(h.account.email, kPassword, other);
  EXPECT_EQ(a.verify.status, 401);
}

TEST_P(SigninTest, TheSRPExchangeRunsOncePerSession) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  json::Writer again;
  again.BeginObject().Member("sessionID", a.session.id).Member("userA", "02").EndObject();
  // The session is no longer waiting for an exchange.
  EXPECT_EQ(h.Call("POST", "/api/v1/auth", again.Take()).status, 401);

  auto lookup = parse(h.Lookup(h.account.email, (*crypto::FindAccountKey(h.account.secretKey))->UUID()));
  std::string sid = lookup["sessionID"];
  json::Writer first;
  first.BeginObject().Member("sessionID", sid).Member("userA", "02").EndObject();
  std::string body = first.Take();
  EXPECT_EQ(h.Call("POST", "/api/v1/auth", body).status, 200);
  EXPECT_EQ(h.Call("POST", "/api/v1/auth", body).status, 409);
}

TEST_P(SigninTest, InvalidPublicValueEndsTheAttempt) {
  auto key = *crypto::FindAccountKey(h.account.secretKey);
  // Zero, not a number, negative, and values at or above N (a multiple of
  // N, one congruent to 1, and one far too long to be any client's A).
  const big::Int& n = srp::KnownGroup(5)->n;
  big::Int nPlusOne;
  ASSERT_TRUE(BN_add(nPlusOne.bn(), n.bn(), BN_value_one()));
  for (const std::string& a : {std::string("0"), std::string("zz"), std::string(), std::string("-5"), n.Hex(),
                               nPlusOne.Hex(), n.Hex() + "00", std::string(16000, 'f')}) {
    std::string sid = parse(h.Lookup(h.account.email, key->UUID()))["sessionID"];
    json::Writer w;
    w.BeginObject().Member("sessionID", sid).Member("userA", a).EndObject();
    EXPECT_EQ(h.Call("POST", "/api/v1/auth", w.Take()).status, 400) << a.substr(0, 40);
  }
}

TEST_P(SigninTest, SignoutEndsTheSession) {
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  Response out = h.SessionCall(a.session, "PUT", "/api/v1/session/signout");
  ASSERT_EQ(out.status, 200) << out.body;
  EXPECT_EQ(a.session.Open(out), nlohmann::json::object());
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 401);
  EXPECT_EQ(h.SessionCall(a.session, "PUT", "/api/v1/session/signout").status, 401);

  std::vector<std::string> actions;
  Status listed = h.Store().Transact([&](store::Tx& tx) -> Status {
    auto events = tx.ListAuditEvents(h.account.accountUUID);
    for (const auto& e : *events) actions.push_back(e.action + " " + e.objectType);
    return {};
  });
  ASSERT_TRUE(listed);
  EXPECT_EQ(actions, (std::vector<std::string>{"create account", "create user", "register device", "signin device",
                                               "signout device"}));
}

QZ_ON_EVERY_ENGINE(SigninTest);

}  // namespace
}  // namespace qz::qzd::api
