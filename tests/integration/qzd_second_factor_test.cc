// Second factors set up with the admin verbs and used over HTTP.
#include <gtest/gtest.h>

#include <openssl/hmac.h>

#include "qzd_test_client.h"
#include "support/qzd_fixture.h"

namespace qz::qzdtest {
namespace {

// The secret of an otpauth:// address (base32, RFC 4648).
Bytes secretOf(const std::string& address) {
  size_t start = address.find("secret=") + 7;
  std::string text = address.substr(start, address.find('&', start) - start);
  Bytes out;
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z' ? c - 'A' : c - '2' + 26;
    buffer = (buffer << 5) | static_cast<uint32_t>(v);
    bits += 5;
    if (bits >= 8) {
      out += static_cast<char>((buffer >> (bits - 8)) & 0xff);
      bits -= 8;
    }
  }
  return out;
}

// RFC 6238 with HMAC-SHA1 and six digits.
std::string totp(const Bytes& secret, int64_t unixTime) {
  uint64_t counter = static_cast<uint64_t>(unixTime / 30);
  unsigned char message[8];
  for (int i = 7; i >= 0; --i, counter >>= 8) message[i] = static_cast<unsigned char>(counter & 0xff);
  unsigned char mac[20];
  unsigned int length = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), message, 8, mac, &length);
  int offset = mac[19] & 0x0f;
  uint32_t value = (static_cast<uint32_t>(mac[offset] & 0x7f) << 24) | (mac[offset + 1] << 16) |
                   (mac[offset + 2] << 8) | mac[offset + 3];
  std::string code = std::to_string(value % 1000000);
  return std::string(6 - code.size(), '0') + code;
}

class QzdSecondFactorTest : public testing::QzdFixture {
 protected:
  void SetUp() override {
    QzdFixture::SetUp();
    client_ = std::make_unique<Client>(qzd().Url());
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
  Bytes secret = secretOf(enabled.out);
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
  std::string code = totp(secret, std::time(nullptr));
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
