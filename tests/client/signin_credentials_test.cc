/*
 * Checks password credentials on their own, with no server in play. Each test starts from one
 * sample account or from an empty object, overwrites the members it cares about, and asks for one
 * of the two things derived from the password: the SRP client or the master unlock key. Both
 * derivations take the address as an argument and their salt and iteration count from server data,
 * so the tests compare them with known vectors and then feed them missing, unknown or excessive
 * parameters. Failures are told apart by their exact text.
 */
#include "qz/client/signin_credentials.h"

#include <gtest/gtest.h>

#include "client/session_env.h"
#include "qz/base64/base64.h"
#include "qz/json/reader.h"
#include "support/vectors.h"

namespace qz::client {
namespace {

// Every member is filled in, so a test need only replace what it is about. The result of parsing
// the key is dereferenced unchecked, so the literal must stay a well-formed account key.
SigninPasswordCredentials Credentials() {
  SigninPasswordCredentials c;
  c.URL = "https://team.example.com";
  c.Email = "Wendy@Example.com";
  c.Password = "pass word";
  c.UserUUID = "USER";
  c.AccountKey = *crypto::FindAccountKey("A3-ASWWYB-798JRY-LJVD4-23DC2-86TVM-H43EB");
  return c;
}

TEST(SigninPasswordCredentialsTest, GettersAndCompatibility) {
  SigninPasswordCredentials c = Credentials();
  EXPECT_EQ(c.GetURL(), "https://team.example.com");
  EXPECT_EQ(c.GetEmail(), "Wendy@Example.com");
  EXPECT_EQ(c.GetUserUUID(), "USER");
  // The UUID is the second group of the key's text: A3-ASWWYB-... gives ASWWYB.
  EXPECT_EQ(c.GetAccountKey()->UUID(), "ASWWYB");
  // Compatibility says yes even to absent or unknown parameters; refusing them is left to
  // CreateSRPClient.
  EXPECT_TRUE(c.IsCompatibleWithUserAuth(std::nullopt));
  EXPECT_TRUE(c.IsCompatibleWithUserAuth(crypto::UserAuth{"weird", "alg", 1, ""}));
}

TEST(SigninPasswordCredentialsTest, MasterUnlockKeyFromTheKeySetOfTheMasterPassword) {
  fakes::SessionEnv env;
  for (const auto& v : qz::testing::VectorList("account_keys.json", "master_unlock_key", "expected_muk_hex")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    SigninPasswordCredentials c;
    c.Email = "typed@example.com";  // the key derives from the address given, not this one
    c.Password = v["password"].get<std::string>();
    c.AccountKey = *crypto::FindAccountKey(v["account_key"].get<std::string>());
    // The first set is another's; the MUK parameters are the primary set's.
    nlohmann::json list = {
        {"version", 3},
        {"keysets",
         {{{"uuid", "other"}, {"encryptedBy", "abc"}, {"encSymKey", {{"alg", "PBES2-HS256"}, {"p2c", 5}}}},
          {{"uuid", "primary"},
           {"encryptedBy", "mp"},
           {"encSymKey",
            {{"kid", "mp"},
             {"alg", v["alg"]},
             {"p2c", v["iterations"]},
             {"p2s", base64::RawURLEncode(qz::testing::FromHex(v["salt_hex"].get<std::string>()))}}}}}}};
    // Going through the JSON reader checks the member names and the base64url salt as well as the
    // derivation itself.
    auto keySets = json::Read<protocol::EncryptedKeySets>(list);
    ASSERT_TRUE(keySets.has_value()) << keySets.error().Text();
    auto muk = c.ComputeMasterUnlockKey(v["email"].get<std::string>(), QzSession(), *keySets);
    ASSERT_TRUE(muk.has_value()) << muk.error().Text();
    // Choosing the first set, with its 5 iterations and no salt, could not give the expected key.
    EXPECT_EQ(qz::testing::ToHex(*muk), v["expected_muk_hex"].get<std::string>());
  }
}

// The only set is encrypted by "b", not "mp", so there is nothing to take a salt and count from,
// and no key is derived.
TEST(SigninPasswordCredentialsTest, NoMasterKeySet) {
  fakes::SessionEnv env;
  auto keySets = json::Decode<protocol::EncryptedKeySets>(R"({"keysets":[{"uuid":"a","encryptedBy":"b"}]})");
  ASSERT_TRUE(keySets.has_value());
  auto muk = Credentials().ComputeMasterUnlockKey("Wendy@Example.com", QzSession(), *keySets);
  ASSERT_FALSE(muk.has_value());
  EXPECT_EQ(muk.error().Text(), "Cannot find master keyset.");
}

TEST(SigninPasswordCredentialsTest, SRPClientFromTheServersParameters) {
  // x derives from the address given, which a redirection may have
  // changed from the one typed: the known x of the address given, whatever
  // was typed.
  for (const auto& v : testing::VectorList("account_keys.json", "srp_x")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    SigninPasswordCredentials c = Credentials();
    c.Password = v["password"].get<std::string>();
    c.AccountKey = *crypto::FindAccountKey(v["account_key"].get<std::string>());
    auto auth = crypto::UserAuth::FromJSON(v["user_auth"]);
    ASSERT_TRUE(auth.has_value()) << auth.error().Text();
    auto srp = c.CreateSRPClient(v["email"].get<std::string>(), *auth, "VQ4JQM5DNFBOZM2SYE4XWVSKRU");
    ASSERT_TRUE(srp.has_value()) << srp.error().Text();
    EXPECT_EQ(srp->ComputedX().HexX, v["expected_x_hex"].get<std::string>());
  }

  SigninPasswordCredentials c = Credentials();
  // Only the group's name is unknown here, and the error repeats it. Absent parameters, below,
  // have no name to repeat and get a text of their own.
  auto unknown = c.CreateSRPClient(c.Email, crypto::UserAuth{"SRP-1024", "PBES2g-HS256", 1, ""}, "S");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().Text(), "SRP group not found for method: SRP-1024");
  auto absent = c.CreateSRPClient(c.Email, std::nullopt, "S");
  ASSERT_FALSE(absent.has_value());
  EXPECT_EQ(absent.error().Text(), "Unknown SRP method");
}

// A hostile server could ask for a count that keeps PBKDF2 busy for half
// an hour; such a count ends the sign-in at once, before any derivation.
TEST(SigninPasswordCredentialsTest, RefusesIterationCountsThatWouldStallTheSignIn) {
  fakes::SessionEnv env;
  SigninPasswordCredentials c = Credentials();
  // One above the limit tests the boundary. The other two are the largest signed and unsigned
  // 32-bit values: read as signed, 4294967295 would become -1 and pass a plain "at most" check.
  for (uint64_t count : {uint64_t{kMaxServerIterations} + 1, uint64_t{2147483647}, uint64_t{4294967295}}) {
    SCOPED_TRACE(count);
    std::string expected = "Login failed. The server asked for " + std::to_string(count) +
                           " key derivation iterations; at most 10000000 are supported.";
    auto srp = c.CreateSRPClient(
        c.Email, crypto::UserAuth{"SRPg-4096", "PBES2g-HS256", static_cast<uint32_t>(count), "c2FsdA"}, "S");
    ASSERT_FALSE(srp.has_value());
    EXPECT_EQ(srp.error().Text(), expected);

    // The master unlock key takes its count from the key set rather than from the user auth, so
    // the limit has to hold on this path too. The count is spliced in as text to send it through
    // the decoder.
    auto keySets = json::Decode<protocol::EncryptedKeySets>(
        R"({"keysets":[{"uuid":"p","encryptedBy":"mp","encSymKey":{"kid":"mp","alg":"PBES2g-HS256","p2c":)" +
        std::to_string(count) + R"(,"p2s":"c2FsdA"}}]})");
    ASSERT_TRUE(keySets.has_value()) << keySets.error().Text();
    auto muk = c.ComputeMasterUnlockKey(c.Email, QzSession(), *keySets);
    ASSERT_FALSE(muk.has_value());
    EXPECT_EQ(muk.error().Text(), expected);
  }
}

}  // namespace
}  // namespace qz::client
