// Second factors set up with the admin verbs and used over HTTP.
#include <gtest/gtest.h>

#include "qzd_test_client.h"
#include "support/qzd_fixture.h"
#include "support/totp.h"

namespace qz::qzdtest {
namespace {

using qz::testing::TOTP;
using qz::testing::TOTPSecret;

class QzdSecondFactorTest : public testing::QzdFixture {
 protected:
  void SetUp() override {
    QzdFixture::SetUp();
    client_ = std::make_unique<Client>(qzd().URL());
  }
  Client& client() { return *client_; }
  Client::Signin signIn() {
    const auto& o = qzd().Owner();
    return client().SignIn(o.email, o.password, o.secretKey);
  }
  Reply keySets(Session& s) { return client().SessionRequest(s, "GET", "/api/v1/account/keysets"); }

 private:
  std::unique_ptr<Client> client_;
};

TEST_F(QzdSecondFactorTest, OneTimePassword) {
  auto enabled = qzd().Admin({"mfa", "totp", "--email", qzd().Owner().email});
  ASSERT_EQ(enabled.status, 0) << enabled.err;
  const std::string prefix = "otpauth://totp/qzd:" + qzd().Owner().email + "?secret=";
  ASSERT_EQ(enabled.out.rfind(prefix, 0), 0u) << enabled.out;
  EXPECT_NE(enabled.out.find("&issuer=qzd&digits=6&period=30\n"), std::string::npos) << enabled.out;
  Bytes secret = TOTPSecret(enabled.out);
  ASSERT_EQ(secret.size(), 20u);

  auto s = signIn();
  ASSERT_EQ(s.verify.status, 200) << s.verify.body;
  EXPECT_EQ(s.verified["mfa"]["totp"], nlohmann::json::parse(R"({"enabled":true,"digits":6})"));
  EXPECT_EQ(keySets(s.session).status, 401);

  auto send = [&](const std::string& code) {
    json::Writer w;
    w.BeginObject();
    w.Key("totp").BeginObject().Member("code", code).EndObject();
    w.Member("sessionID", s.session.id).Member("client", "Vantrel CLI/030001").Member("device", DeviceRecord(kDevice));
    w.EndObject();
    return client().Send("POST", "/api/v1/auth/mfa", s.session.Seal(w.str()), {{kSessionHeader, s.session.id}});
  };
  std::string code = TOTP(secret);
  EXPECT_EQ(send(code == "123456" ? "654321" : "123456").status, 401);
  Reply good = send(code);
  ASSERT_EQ(good.status, 200) << good.body;
  EXPECT_TRUE(s.session.Open(good).contains("dsecret"));
  EXPECT_EQ(keySets(s.session).status, 200);
}

TEST_F(QzdSecondFactorTest, DuoAllowDenyNever) {
  auto added = qzd().Admin({"mfa", "duo", "--email", qzd().Owner().email, "--name", "Pixel", "--number",
                            "XXX-XXX-0042", "--capabilities", "push,phone", "--decision", "never"});
  ASSERT_EQ(added.status, 0) << added.err;
  ASSERT_EQ(added.out.rfind("device: D", 0), 0u) << added.out;
  std::string device = added.out.substr(8, added.out.size() - 9);

  auto s = signIn();
  ASSERT_EQ(s.verify.status, 200);
  auto devices = s.verified["mfa"]["duo"]["preauth"]["response"]["devices"];
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["device"], device);
  EXPECT_EQ(devices[0]["capabilities"], nlohmann::json::parse(R"(["push","phone"])"));

  Reply tx = client().SessionRequest(s.session, "POST", "/api/v1/auth/duo",
                                   R"({"deviceID":")" + device + R"(","method":"push"})");
  ASSERT_EQ(tx.status, 200) << tx.body;
  std::string txid = s.session.Open(tx)["txid"];
  auto check = [&] {
    json::Writer w;
    w.BeginObject()
        .Member("sessionID", s.session.id)
        .Member("txid", txid)
        .Member("client", "Vantrel CLI/030001")
        .Member("device", DeviceRecord(kDevice))
        .EndObject();
    Reply r = client().SessionRequest(s.session, "POST", "/api/v1/auth/duo/check", w.str());
    EXPECT_EQ(r.status, 200) << r.body;
    return s.session.Open(r).value("status", "");
  };
  EXPECT_EQ(check(), "pending");
  ASSERT_EQ(qzd().Admin({"mfa", "duo-decision", "--email", qzd().Owner().email, "--device", device, "--decision",
                         "deny"}).status, 0);
  EXPECT_EQ(check(), "deny");
  EXPECT_EQ(keySets(s.session).status, 401);
  ASSERT_EQ(qzd().Admin({"mfa", "duo-decision", "--email", qzd().Owner().email, "--device", device, "--decision",
                         "allow"}).status, 0);
  EXPECT_EQ(check(), "allow");
  EXPECT_EQ(keySets(s.session).status, 200);

  auto bad = qzd().Admin({"mfa", "duo-decision", "--email", qzd().Owner().email, "--device", device, "--decision",
                          "maybe"});
  EXPECT_EQ(bad.status, 1);
}

}  // namespace
}  // namespace qz::qzdtest
