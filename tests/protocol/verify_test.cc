/*
 * Decodes verification replies from JSON and checks what a client learns from them: whether a
 * second factor is required, which kinds are offered, and the nested details of an offer. Replies
 * with wrong types or out-of-range numbers must fail to decode. The display names of the client
 * kinds are checked as well.
 */
#include "qz/protocol/signin.h"

#include <gtest/gtest.h>

#include "qz/json/reader.h"
#include "qz/protocol/account_info.h"

namespace qz::protocol {
namespace {

TEST(VerifyAuthResponseTest, SecondFactorOffers) {
  struct Case {
    const char* json;
    bool mfa, totp, duo;
  };
  // Presence decides, not content: a null mfa counts as absent, an empty mfa object already
  // requires a second factor, and an empty totp or duo object is an offer even without an enabled
  // member. With only dsecret, a second factor is required but neither TOTP nor Duo is supported.
  for (const Case& c : {
           Case{R"({})", false, false, false},
           Case{R"({"mfa":null})", false, false, false},
           Case{R"({"mfa":{}})", true, false, false},
           Case{R"({"mfa":{"dsecret":{"enabled":true}}})", true, false, false},
           Case{R"({"mfa":{"totp":{"enabled":true,"digits":8}}})", true, true, false},
           Case{R"({"mfa":{"duo":{"enabled":true}}})", true, false, true},
           Case{R"({"mfa":{"totp":{},"duo":{}}})", true, true, true},
       }) {
    auto reply = json::Decode<VerifyAuthResponse>(c.json);
    ASSERT_TRUE(reply.has_value()) << c.json;
    EXPECT_EQ(reply->RequiresMFA(), c.mfa) << c.json;
    EXPECT_EQ(reply->SupportsTOTPMFA(), c.totp) << c.json;
    EXPECT_EQ(reply->SupportsDuoMFA(), c.duo) << c.json;
  }
}

TEST(VerifyAuthResponseTest, ReadsTheDuoOffer) {
  auto reply = json::Decode<VerifyAuthResponse>(R"({
    "notifier":"n","accountUuid":"A","userUuid":"U","serverVerifyHash":"H",
    "mfa":{"totp":{"enabled":true,"digits":8},"duo":{"enabled":true,"host":"duo.example","sigRequest":"TX|1",
      "preauth":{"stat":"OK","code":-4,"message":"m","messageDetail":"md","response":{
        "result":"auth","statusMessage":"Account is active","enrollPortalURL":"https://enrol",
        "devices":[{"device":"D1","type":"phone","name":"Mine","number":"XXX-1234",
                    "capabilities":["push","sms","phone"]}]}}}}})");
  ASSERT_TRUE(reply.has_value()) << reply.error().Text();
  EXPECT_EQ(reply->UserUUID, "U");
  EXPECT_EQ(reply->ServerVerifyHash, "H");
  EXPECT_EQ(reply->MFA->TOTP->Digits, 8);
  const DuoResponse& duo = *reply->MFA->Duo;
  EXPECT_EQ(duo.Host, "duo.example");
  // Preauth is optional inside the offer, so it has to be present before the lines below may
  // dereference it.
  ASSERT_TRUE(duo.Preauth.has_value());
  // The code is signed, and a negative one must be kept as it is.
  EXPECT_EQ(duo.Preauth->Code, -4);
  EXPECT_EQ(duo.Preauth->Response.EnrollPortalURL, "https://enrol");
  // Stops here on a wrong count, because the next checks index the first device.
  ASSERT_EQ(duo.Preauth->Response.Devices.size(), 1u);
  EXPECT_EQ(duo.Preauth->Response.Devices[0].Number, "XXX-1234");
  EXPECT_EQ(duo.Preauth->Response.Devices[0].Capabilities,
            (std::vector<std::string>{"push", "sms", "phone"}));
}

TEST(VerifyAuthResponseTest, WrongTypesAreErrors) {
  // 256 and -1 lie just outside what an unsigned byte can hold; both must be refused instead of
  // wrapping to 0 or 255.
  for (const char* bad : {R"({"mfa":[]})", R"({"mfa":{"totp":{"digits":256}}})",
                          R"({"mfa":{"totp":{"digits":-1}}})", R"({"userUuid":7})"}) {
    EXPECT_FALSE(json::Decode<VerifyAuthResponse>(bad).has_value()) << bad;
  }
}

TEST(ClientAccessTest, Names) {
  EXPECT_EQ(String(ClientAccess::kWeb), "Vantrel Web");
  EXPECT_EQ(String(ClientAccess::kMAC), "Vantrel for Mac");
  EXPECT_EQ(String(ClientAccess::kWindows), "Vantrel for Windows");
  EXPECT_EQ(String(ClientAccess::kIOS), "Vantrel for iOS");
  EXPECT_EQ(String(ClientAccess::kAndroid), "Vantrel for Android");
  EXPECT_EQ(String(ClientAccess::kCLI), "Vantrel CLI");
  EXPECT_EQ(static_cast<int>(ClientAccess::kCLI), 64);
  // A number without a name gives an empty string.
  EXPECT_EQ(String(static_cast<ClientAccess>(1)), "");
}

}  // namespace
}  // namespace qz::protocol
