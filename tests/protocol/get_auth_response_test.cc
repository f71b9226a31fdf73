/*
 * Checks the sign-in look-up reply along separate paths: its verification hashes, its JSON
 * reading, and the mapping between status texts and LookupStatus. The hash test fills a reply by
 * hand and compares it with stored vectors, while the reading tests go through json::Decode, so a
 * fault in parsing does not show up as a wrong hash. The status test calls the conversion
 * functions directly.
 */
#include "qz/protocol/signin.h"

#include <gtest/gtest.h>

#include "qz/json/reader.h"
#include "support/vectors.h"

namespace qz::protocol {
namespace {

TEST(GetAuthResponseTest, VerificationHashesMatchTheVectors) {
  for (const auto& v : qz::testing::VectorList("signin_hashes.json", "vectors")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    GetAuthResponse reply;
    reply.AccountKeyUUID = v["accountKeyUuid"];
    reply.SessionID = v["sessionID"];
    EXPECT_EQ(reply.ClientVerifyHash(), v["expected_client_verify_hash"]);
    EXPECT_EQ(reply.ServerVerifyHash(), v["expected_server_verify_hash"]);
    // 43 characters is the length of 32 bytes in unpadded base64: 256 bits at 6 bits each make
    // 42.67, rounded up.
    EXPECT_EQ(reply.ClientVerifyHash().size(), 43u);
  }
}

TEST(GetAuthResponseTest, ReadsEveryMember) {
  // The member "unknown" matches no field and must be skipped without failing the decode.
  auto reply = json::Decode<GetAuthResponse>(
      R"({"status":"device-deleted","sessionID":"S","accountKeyFormat":"A3","accountKeyUuid":"K",)"
      R"("userAuth":{"method":"SRPg-4096","alg":"PBES2g-HS256","iterations":650000,"salt":"c2FsdA"},)"
      R"("newEmail":"e@x","newDomain":"d","newHost":"h","unknown":[1]})");
  ASSERT_TRUE(reply.has_value()) << reply.error().Text();
  EXPECT_EQ(reply->Status(), LookupStatus::kDeviceDeleted);
  EXPECT_EQ(reply->SessionID, "S");
  EXPECT_EQ(reply->AccountKeyFormat, "A3");
  EXPECT_EQ(reply->AccountKeyUUID, "K");
  ASSERT_TRUE(reply->UserAuth.has_value());
  EXPECT_EQ(reply->UserAuth->Iterations, 650000u);
  EXPECT_EQ(reply->NewEmail, "e@x");
  EXPECT_EQ(reply->NewDomain, "d");
  EXPECT_EQ(reply->NewHost, "h");
}

TEST(GetAuthResponseTest, AbsentMembersReadEmpty) {
  // A null userAuth counts as absent and a missing newHost reads as empty text, but a number for
  // status is an error and is not converted.
  auto reply = json::Decode<GetAuthResponse>(R"({"status":"ok","userAuth":null})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE(reply->UserAuth.has_value());
  EXPECT_EQ(reply->NewHost, "");
  EXPECT_FALSE(json::Decode<GetAuthResponse>(R"({"status":1})").has_value());
}

TEST(LookupStatusTest, OnlyExactNamesAreKnown) {
  struct Case {
    const char* text;
    LookupStatus status;
  };
  for (const Case& c : {Case{"ok", LookupStatus::kOk},
                        Case{"device-not-registered", LookupStatus::kDeviceNotRegistered},
                        Case{"device-deleted", LookupStatus::kDeviceDeleted}, Case{"OK", LookupStatus::kUnknown},
                        Case{"ok ", LookupStatus::kUnknown}, Case{"", LookupStatus::kUnknown},
                        Case{"locked", LookupStatus::kUnknown}}) {
    EXPECT_EQ(LookupStatusFromString(c.text), c.status) << c.text;
    // Several texts map to kUnknown and String turns it into empty text, so "OK" or "locked" could
    // not survive the way back.
    if (c.status != LookupStatus::kUnknown) {
      EXPECT_EQ(String(c.status), c.text);
    }
  }
  EXPECT_EQ(String(LookupStatus::kUnknown), "");
}

}  // namespace
}  // namespace qz::protocol
