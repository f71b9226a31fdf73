// One-time passwords and simulated Duo devices as second factors.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qzd/admin/second_factors.h"
#include "qzd/api/totp.h"

namespace qz::qzd::api {
namespace {

// EnableTOTP must have run for the account first, because the lookup's result is dereferenced
// without a check. Reading the seed straight from the store lets a test compute the same codes the
// user's authenticator would show.
Bytes totpSecret(Harness& h) {
  Bytes secret;
  Status read = h.Store().Transact([&](store::Tx& tx) -> Status {
    secret = (*tx.FindTOTP(h.account.userUUID))->secret;
    return {};
  });
  EXPECT_TRUE(read);
  return secret;
}

// Only the session ID travels in a header. The body is sealed under s.key, and that is what ties
// the code to whoever holds the key from the SRP exchange.
Response sendCode(Harness& h, const ClientSession& s, std::string_view code) {
  json::Writer w;
  w.BeginObject();
  w.Key("totp").BeginObject().Member("code", code).EndObject();
  w.Member("sessionID", s.id).Member("client", "Vantrel CLI/030001").Member("device", deviceRecord(kDevice));
  w.EndObject();
  return h.Call("POST", "/api/v1/auth/mfa", s.Seal(w.str()), {{protocol::kSessionIDHeader, s.id}});
}

// The password step alone replies 200 but only offers the second factor, so the session stays shut
// until a code is accepted. The code that opened it is then spent for the user, not just for that
// session.
TEST(TOTPSigninTest, CodeCompletesTheSigninOnce) {
  Harness h;
  ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
  Bytes secret = totpSecret(h);

  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200) << a.verify.body;
  EXPECT_EQ(a.verified["mfa"], nlohmann::json::parse(R"({"totp":{"enabled":true,"digits":6}})"));
  // Nothing is granted before the second factor.
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 401);

  std::string code = TOTPCode(secret, h.now / 30, 6);
  // Swaps to 000001 in the rare case that the real code is 000000, so the wrong code can never be
  // right by chance. The good code sent next on the same session still works, so one bad guess
  // does not end the attempt.
  std::string wrong = code == "000000" ? "000001" : "000000";
  Response bad = sendCode(h, a.session, wrong);
  EXPECT_EQ(bad.status, 401);
  Response good = sendCode(h, a.session, code);
  ASSERT_EQ(good.status, 200) << good.body;
  EXPECT_EQ(a.session.Open(good)["dsecret"].get<std::string>().size(), 43u);
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 200);

  // The same code does not open a second sign-in; the next one does.
  SigninAttempt b = h.SignInOwner();
  ASSERT_EQ(b.verify.status, 200);
  EXPECT_EQ(sendCode(h, b.session, code).status, 401);
  // This code is for the step after the clock's current one. It passes because one step of drift
  // is accepted and it is newer than the step already used.
  EXPECT_EQ(sendCode(h, b.session, TOTPCode(secret, h.now / 30 + 1, 6)).status, 200);
}

// The code itself is correct here and only the sealing key differs, so the 401 comes from the key.
// Knowing a session's ID and a valid code is not enough.
TEST(TOTPSigninTest, CodeNeedsTheSRPKey) {
  Harness h;
  ASSERT_TRUE(admin::EnableTOTP(h.Store(), h.account.email));
  SigninAttempt a = h.SignInOwner();
  ClientSession forged = a.session;
  forged.key = Bytes(32, 'f');
  EXPECT_EQ(sendCode(h, forged, TOTPCode(totpSecret(h), h.now / 30, 6)).status, 401);
}

// Each test adds its device before it signs in, so the offer in the verify reply can name it. A
// push then returns a txid, and checks on that txid report the decision stored with the simulated
// device. An "allow" is what opens the session.
class DuoSigninTest : public ::testing::Test {
 protected:
  std::string addDevice(const char* decision, std::vector<std::string> capabilities = {"push", "phone"}) {
    auto id = admin::AddDuoDevice(h.Store(), h.account.email,
                                  admin::NewDuoDevice{"iPhone", "XXX-XXX-1234", capabilities, decision});
    EXPECT_TRUE(id) << id.error().Text();
    return *id;
  }
  // Goes through SessionCall, so the session can make these requests while its second factor is
  // still pending. The reply is sealed, and callers open it to get the txid.
  Response push(ClientSession& s, std::string_view device, std::string_view method) {
    json::Writer w;
    w.BeginObject().Member("deviceID", device).Member("method", method).EndObject();
    return h.SessionCall(s, "POST", "/api/v1/auth/duo", w.str());
  }
  Response check(ClientSession& s, std::string_view txid) {
    json::Writer w;
    w.BeginObject()
        .Member("sessionID", s.id)
        .Member("txid", txid)
        .Member("client", "Vantrel CLI/030001")
        .Member("device", deviceRecord(kDevice))
        .EndObject();
    return h.SessionCall(s, "POST", "/api/v1/auth/duo/check", w.str());
  }

  Harness h;
};

TEST_F(DuoSigninTest, OfferListsTheDevices) {
  std::string id = addDevice(store::kDuoAllow);
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  const auto& duo = a.verified["mfa"]["duo"];
  EXPECT_EQ(duo["enabled"], true);
  EXPECT_EQ(duo["preauth"]["stat"], "OK");
  EXPECT_EQ(duo["preauth"]["response"]["result"], "auth");
  EXPECT_EQ(duo["preauth"]["response"]["enrollPortalURL"], "");
  EXPECT_EQ(duo["preauth"]["response"]["devices"],
            nlohmann::json::parse(R"([{"device":")" + id +
                                  R"(","type":"phone","name":"iPhone","number":"XXX-XXX-1234","capabilities":["push","phone"]}])"));
  // No one-time password was enabled for this account, so the offer leaves the member out rather
  // than marking it disabled.
  EXPECT_FALSE(a.verified["mfa"].contains("totp"));
}

// One transaction is checked three times while the device's decision changes underneath it. The
// status therefore follows the decision at the time of the check, not at the push, and a deny does
// not stop a later allow. Allow has to come last because it opens the session.
TEST_F(DuoSigninTest, DecisionsDecideTheStatus) {
  std::string id = addDevice(store::kDuoNever);
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  Response tx = push(a.session, id, "push");
  ASSERT_EQ(tx.status, 200) << tx.body;
  std::string txid = a.session.Open(tx)["txid"];

  struct Step {
    const char* decision;
    const char* status;
    // The HTTP status expected from the key sets request, not a number of key sets.
    int keySets;
  };
  const Step steps[] = {{store::kDuoNever, "pending", 401}, {store::kDuoDeny, "deny", 401}, {store::kDuoAllow, "allow", 200}};
  for (const auto& step : steps) {
    ASSERT_TRUE(admin::SetDuoDecision(h.Store(), h.account.email, id, step.decision));
    Response r = check(a.session, txid);
    // The check replies 200 even for "pending" and "deny"; the outcome is in the sealed body.
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(a.session.Open(r)["status"], step.status);
    EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, step.keySets) << step.decision;
  }
}

TEST_F(DuoSigninTest, RefusesUnknownDevicesMethodsAndTransactions) {
  std::string id = addDevice(store::kDuoAllow, {"push"});
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  EXPECT_EQ(push(a.session, "DNOTADEVICE", "push").status, 400);
  // The device exists but was added with "push" as its sole capability, so the method is what gets
  // refused.
  EXPECT_EQ(push(a.session, id, "phone").status, 400);
  EXPECT_EQ(check(a.session, "not-a-transaction").status, 400);

  // Another session cannot ask about this one's transaction.
  std::string txid = a.session.Open(push(a.session, id, "push"))["txid"];
  SigninAttempt b = h.SignInOwner();
  EXPECT_EQ(check(b.session, txid).status, 400);
  // The refused question from the other session did not use the transaction up, so its owner still
  // gets the answer.
  EXPECT_EQ(a.session.Open(check(a.session, txid))["status"], "allow");
}

}  // namespace
}  // namespace qz::qzd::api
