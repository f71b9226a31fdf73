/*
 * Tests the sign-in layer that turns an email, password, account key and session ID into an SRP
 * client. The secrets give x and the session ID gives k; the client then hands out A, takes the
 * server's B through SetB and only after that yields the session key. One test replays stored
 * vectors, others run the client against a server built from the verifier, and the last covers
 * rejected input. Where a test compares exact keys, it fixes the secret exponents before any
 * public value is exchanged.
 */
#include "qz/crypto/srp_client.h"

#include <gtest/gtest.h>

#include "qz/crypto/derivation.h"
#include "qz/json/reader.h"
#include "support/vectors.h"

namespace qz::crypto {
namespace {

using qz::testing::VectorList;
using qz::testing::ToHex;

constexpr char kSessionID[] = "VQ4JQM5DNFBOZM2SYE4XWVSKRU";

// A failed lookup is recorded as a test failure and gives null, which the client constructor
// refuses, as the last test shows.
crypto::AccountKeyPtr A3() {
  auto key = FindAccountKey("A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF");
  EXPECT_TRUE(key);
  return key ? *key : nullptr;
}

TEST(SigninSRPTest, KFromSessionID) {
  const nlohmann::json v = VectorList("account_keys.json", "k_from_session_id");
  big::Int k = big::BigIntFromBytes(v["session_id"].get<std::string>());
  EXPECT_EQ(k.Hex(), v["expected_k_hex"].get<std::string>());
  EXPECT_EQ(k.Decimal(), v["expected_k_decimal"].get<std::string>());
}

// The 4096-bit exchange of the engine vectors starts from the first x
// vector of the derivation and the session ID.
TEST(SigninSRPTest, FullExchangeFromTheUsersSecrets) {
  const nlohmann::json xv = VectorList("account_keys.json", "srp_x").at(0);
  const nlohmann::json ev = VectorList("srp_engine.json", "exchanges").at(2);
  // The two vector files are tied together here: the x derived from the first must be the x that
  // the exchange in the second starts from, or the later comparisons would mean nothing.
  ASSERT_EQ(ev["x_hex"], xv["expected_x_hex"]);
  ASSERT_EQ(ev["session_id"].get<std::string>(), kSessionID);

  auto auth = UserAuth::FromJSON(xv["user_auth"]);
  ASSERT_TRUE(auth);
  auto client = NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(
      xv["email"].get<std::string>(), xv["password"].get<std::string>(), A3(), *auth, kSessionID);
  ASSERT_TRUE(client) << client.error().Text();
  EXPECT_EQ(client->Email, "Alex.Tester@Example.COM");  // trimmed, case kept
  EXPECT_EQ(client->Engine().Multiplier().Hex(), ev["k_hex"].get<std::string>());
  // Compares pointers: the engine must refer to the table's own group, and key 5 is the 4096-bit
  // one that "SRPg-4096" asks for.
  EXPECT_EQ(client->Engine().group(), srp::KnownGroup(5));

  // Must come before HexA and SetB; with a random exponent neither A nor the key could match the
  // vector.
  client->Engine().SetEphemeralPrivateForTesting(srp::NumberFromString(ev["a_hex"].get<std::string>()));
  EXPECT_EQ(client->HexA(), ev["expected_A_hex"].get<std::string>());
  ASSERT_TRUE(client->SetB(ev["expected_B_hex"].get<std::string>()));
  auto key = client->SessionRawKey();
  ASSERT_TRUE(key) << key.error().Text();
  EXPECT_EQ(ToHex(*key), ev["expected_key_hex"].get<std::string>());

  SRPComputedX computed = client->ComputedX();
  EXPECT_EQ(computed.HexX, xv["expected_x_hex"].get<std::string>());
  EXPECT_TRUE(computed.Auth.Equal(*auth));
  std::string text = json::Encode(computed);
  // Pins the exact text, including the order of the fields and the absence of spaces. Decoding it
  // again must give back the same x and auth.
  EXPECT_EQ(text, R"({"userAuth":{"method":"SRPg-4096","alg":"PBES2g-HS256","iterations":1000,)"
                  R"("salt":"sRR1NFxwYt0opeQPerfSfA"},"hexX":")" +
                      std::string(computed.HexX.View()) + "\"}");
  auto back = json::Decode<SRPComputedX>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->HexX, computed.HexX);
  EXPECT_TRUE(back->Auth.Equal(computed.Auth));
}

TEST(SigninSRPTest, AgreesWithAServerHoldingTheVerifier) {
  UserAuth auth{"SRPg-2048", "PBES2g-HS256", 10, "sRR1NFxwYt0opeQPerfSfA"};
  auto v = ComputeVerifier("alex@example.com", "pw", *A3(), auth);
  ASSERT_TRUE(v);
  for (std::string password : {"pw", "wrong"}) {
    SCOPED_TRACE(password);
    auto client = NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(
        "  ALEX@example.com ", password, A3(), auth, kSessionID);
    ASSERT_TRUE(client);
    srp::SRP server =
        srp::NewSRPServer(srp::KnownGroup(3), *v, big::BigIntFromBytes(kSessionID));
    ASSERT_TRUE(server.SetOthersPublic(srp::NumberFromString(client->HexA())));
    ASSERT_TRUE(client->SetB(server.EphemeralPublic().Hex()));
    auto clientKey = client->SessionRawKey();
    auto serverKey = server.Key();
    ASSERT_TRUE(clientKey && serverKey);
    // A wrong password raises no error on either side. Both compute a key, and only comparing the
    // two tells them apart.
    EXPECT_EQ(*clientKey == *serverKey, password == "pw");
  }
}

TEST(SigninSRPTest, SessionIDChangesTheKeyButNotX) {
  UserAuth auth{"SRPg-2048", "PBES2g-HS256", 10, "sRR1NFxwYt0opeQPerfSfA"};
  // One verifier serves both session IDs, since it depends on x and the group and not on k.
  auto v = ComputeVerifier("alex@example.com", "pw", *A3(), auth);
  ASSERT_TRUE(v);
  Bytes keys[2];
  std::string xs[2];
  const char* ids[2] = {"SESSIONONE", "SESSIONTWO"};
  for (int i = 0; i < 2; ++i) {
    auto client =
        NewSRPWithEmailPasswordAccountKeyUserAuthSessionID("alex@example.com", "pw", A3(), auth, ids[i]);
    ASSERT_TRUE(client);
    srp::SRP server = srp::NewSRPServer(srp::KnownGroup(3), *v, big::BigIntFromBytes(ids[i]));
    // Fix both exponents so that only k differs between the runs.
    client->Engine().SetEphemeralPrivateForTesting(big::Int(0x1234567));
    server.SetEphemeralPrivateForTesting(big::Int(0x7654321));
    ASSERT_TRUE(client->SetB(server.EphemeralPublic().Hex()));
    auto key = client->SessionRawKey();
    ASSERT_TRUE(key);
    keys[i] = *key;
    xs[i] = client->ComputedX().HexX;
  }
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_EQ(xs[0], xs[1]);
}

TEST(SigninSRPTest, BadBAndErrors) {
  UserAuth auth{"SRPg-4096", "PBES2g-HS256", 10, "sRR1NFxwYt0opeQPerfSfA"};
  auto client =
      NewSRPWithEmailPasswordAccountKeyUserAuthSessionID("a@b.c", "pw", A3(), auth, kSessionID);
  ASSERT_TRUE(client);
  EXPECT_EQ(client->HexA().find_first_not_of("0123456789abcdef"), std::string::npos);
  // Zero, empty text, non-hex letters, a capital "0X" prefix and a minus sign are all turned down
  // with the same message.
  for (std::string bad : {"0", "", "zz", "0X05", "-5"}) {
    auto status = client->SetB(bad);
    ASSERT_FALSE(status) << bad;
    EXPECT_EQ(status.error().Message(), "invalid public exponent");
  }
  // This value is accepted, yet the key still fails: the earlier rejections have marked the client
  // for good.
  ASSERT_TRUE(client->SetB("0x 05"));
  auto key = client->SessionRawKey();
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().Message(), "we've got bad data");

  struct Case {
    UserAuth auth;
    std::string error;
  } cases[] = {
      {{"SRP-1024", "PBES2-HS512", 1, "x"}, "SRP group not found for method: SRP-1024"},
      {{"SRPG-4096", "PBES2g-HS256", 1, ""}, "Unknown SRP method"},
      {{"SRP-4096", "PBES2-HS512", 1, ""}, "Incompatible SRP algorithm"},
  };
  for (const auto& c : cases) {
    auto failed =
        NewSRPWithEmailPasswordAccountKeyUserAuthSessionID("a@b.c", "pw", A3(), c.auth, kSessionID);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().Message(), c.error);
  }
  // Here auth is a good one, so the null account key alone causes the failure.
  EXPECT_FALSE(NewSRPWithEmailPasswordAccountKeyUserAuthSessionID("a@b.c", "pw", nullptr, auth,
                                                                  kSessionID));
}

}  // namespace
}  // namespace qz::crypto
