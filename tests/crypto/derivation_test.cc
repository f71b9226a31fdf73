/*
 * Follows the path from password, e-mail and account key to the SRP x, the verifier and the master
 * unlock key. The primitives HKDF and PBKDF2 are checked first against known answers, then the
 * password forms, and then the functions that combine them. The ComputeX vectors also carry
 * intermediate values, so a wrong x can be traced to the step that went wrong. A UserAuth supplies
 * the method, algorithm, iteration count and salt that steer the derivation, and its JSON form and
 * equality are tested last.
 */
#include "qz/crypto/derivation.h"

#include <climits>

#include <gtest/gtest.h>

#include "qz/base64/base64.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "support/vectors.h"

namespace qz::crypto {
namespace {

using qz::testing::FromHex;
using qz::testing::VectorList;
using qz::testing::ToHex;

// The two keys differ in format, UUID and secret. Tests that need just some valid key use the A3
// one, and the A2 one serves as the other key.
constexpr char kA3[] = "A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF";
constexpr char kA2[] = "A2-7HQBMT-X4D9K-RW2PN-C8FZE-3LVJA-Y6SG5";

// A failed parse is recorded and gives a null pointer, because gtest's ASSERT macros cannot be
// used in a function that returns a value. Callers dereference the result at once, so the text
// passed in must be a valid key.
AccountKeyPtr Key(std::string_view text) {
  auto key = FindAccountKey(text);
  EXPECT_TRUE(key);
  return key ? *key : nullptr;
}

// On a decoding error the failure is recorded and a default UserAuth is returned, so the calling
// test runs on with empty members.
UserAuth AuthFrom(const nlohmann::json& j) {
  auto auth = UserAuth::FromJSON(j);
  EXPECT_TRUE(auth);
  return auth.value_or(UserAuth{});
}

TEST(HKDFTest, Rfc5869FirstBytes) {
  struct Case {
    std::string ikm_hex, salt_hex, info_hex, okm_hex;
  } cases[] = {
      // RFC 5869 A.1 and A.3 (the first 32 bytes of the output).
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c",
       "f0f1f2f3f4f5f6f7f8f9", "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"},
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "",
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"},
  };
  // HKDF takes the keying material first, then the salt, then the info, and returns 32 bytes. The
  // second case has neither salt nor info.
  for (const auto& c : cases) {
    auto okm = HKDF(FromHex(c.ikm_hex), FromHex(c.salt_hex), FromHex(c.info_hex));
    ASSERT_TRUE(okm) << okm.error().Text();
    EXPECT_EQ(ToHex(*okm), c.okm_hex);
  }
}

TEST(HKDFTest, EmptyInputKeyingMaterial) {
  // PRK = HMAC(salt, ""), OKM = HMAC(PRK, info ‖ 01), computed apart from
  // this code.
  auto okm = HKDF("", "salt", "info");
  // An empty input key is accepted rather than reported as an error.
  ASSERT_TRUE(okm) << okm.error().Text();
  EXPECT_EQ(ToHex(*okm), "7aac7b8120501c2c8e1ee50e6cde135361e99ceb9d8d406ac528b9e9175614c0");
}

TEST(PBKDF2Test, KnownAnswersAndBounds) {
  // RFC 7914 section 11 (PBKDF2-HMAC-SHA256 of "passwd"/"salt", 1 iteration).
  auto one = PBKDF2("passwd", "salt", 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(ToHex(*one), "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
  // A count of zero is not an error: it gives the same result as one iteration.
  auto zero = PBKDF2("passwd", "salt", 0);
  ASSERT_TRUE(zero);
  EXPECT_EQ(*zero, *one);
  auto empty = PBKDF2("", "", 2);
  ASSERT_TRUE(empty);
  // Empty password and salt are accepted too, and the output keeps its 32 bytes.
  EXPECT_EQ(empty->size(), 32u);
  // INT_MAX + 1 is 2147483648, which fits the uint32_t parameter but is refused. The cast comes
  // before the addition, so the sum does not overflow int.
  EXPECT_FALSE(PBKDF2("p", "s", static_cast<uint32_t>(INT_MAX) + 1));
}

TEST(PasswordTest, NormalisationVectors) {
  for (const auto& v : VectorList("account_keys.json", "password_normalisation")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    std::string password = FromHex(v["password_utf8_hex"].get<std::string>());
    // The vector holds the password both as hex and as text. Comparing them first makes sure that
    // the JSON reading kept the exact code points, on which normalisation depends.
    EXPECT_EQ(password, v["password"].get<std::string>());
    EXPECT_EQ(ToHex(normalizePassword(password)),
              v["expected_normalized_utf8_hex"].get<std::string>());
    std::string prehash = prehashPassword(password);
    EXPECT_EQ(prehash, v["expected_prehash"].get<std::string>());
    // 43 characters is the length of 32 bytes in base64 without padding: 256 bits at 6 bits a
    // character, rounded up.
    EXPECT_EQ(prehash.size(), 43u);
  }
}

TEST(SRPGroupForUserAuthTest, Vectors) {
  for (const auto& v : VectorList("account_keys.json", "srp_group_for_method")) {
    std::string method = v["method"].get<std::string>();
    SCOPED_TRACE(method);
    // The vectors vary the method alone; the algorithm, count and salt stay fixed.
    auto group = srpGroupForUserAuth(UserAuth{method, "PBES2g-HS256", 1, ""});
    if (v.contains("error")) {
      ASSERT_FALSE(group);
      EXPECT_EQ(group.error().Message(), v["error"].get<std::string>());
      continue;
    }
    ASSERT_TRUE(group);
    EXPECT_EQ(*group, srp::KnownGroup(v["expected_group"].get<int>()));
  }
}

TEST(ComputeXTest, Vectors) {
  for (const auto& v : VectorList("account_keys.json", "srp_x")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    UserAuth auth = AuthFrom(v["user_auth"]);
    auto key = Key(v["account_key"].get<std::string>());
    std::string email = v["email"].get<std::string>();
    std::string password = v["password"].get<std::string>();
    const auto& in = v["intermediate"];

    auto secret = key->HKDF();
    ASSERT_TRUE(secret);
    EXPECT_EQ(ToHex(*secret), in["account_key_secret_hex"].get<std::string>());
    std::string pbkdf2Password = in["pbkdf2_password"].get<std::string>();
    // The method decides what PBKDF2 gets as its password. SRP-4096 starts with "SRP-" and takes
    // the prehash, while SRPg-4096 has a g in fourth place, fails the test and takes the
    // normalised password.
    if (auth.Method.starts_with("SRP-")) EXPECT_EQ(pbkdf2Password, prehashPassword(password));
    else EXPECT_EQ(pbkdf2Password, normalizePassword(password));

    // computeX gets the e-mail and password as they were typed and does its own normalising,
    // unlike the inner functions below, which are given prepared values.
    auto x = computeX(email, password, *key, auth);
    ASSERT_TRUE(x) << x.error().Text();
    EXPECT_EQ(x->Hex(), v["expected_x_hex"].get<std::string>());

    // The inner formula from its intermediate values.
    auto salt = base64::RawURLDecodeStrict(auth.Salt);
    ASSERT_TRUE(salt);
    // The algorithm picks the inner formula. Both are given the address already trimmed and in
    // lower case, the decoded salt bytes and the secret from the account key, and must reach the
    // same x as computeX.
    auto inner = auth.AlgString == "PBES2g-HS256"
                     ? pbes2g_hs256ComputeX("alex.tester@example.com", pbkdf2Password, *secret,
                                            *salt, auth)
                     : pbes2_hs256ComputeX("alex.tester@example.com", pbkdf2Password, *secret,
                                           *salt, auth);
    ASSERT_TRUE(inner);
    EXPECT_EQ(*inner, *x);
    // Vectors with this member stretch the salt before PBKDF2: HKDF takes the decoded salt as
    // keying material, the e-mail as its salt and the method as info. The others pass the decoded
    // salt to PBKDF2 as it is.
    if (in.contains("hkdf_salt2_hex")) {
      auto salt2 = HKDF(*salt, "alex.tester@example.com", auth.Method);
      ASSERT_TRUE(salt2);
      EXPECT_EQ(ToHex(*salt2), in["hkdf_salt2_hex"].get<std::string>());
      auto kp = PBKDF2(pbkdf2Password, *salt2, auth.Iterations);
      ASSERT_TRUE(kp);
      EXPECT_EQ(ToHex(*kp), in["kp_hex"].get<std::string>());
    } else {
      auto kp = PBKDF2(pbkdf2Password, *salt, auth.Iterations);
      ASSERT_TRUE(kp);
      EXPECT_EQ(ToHex(*kp), in["kp_hex"].get<std::string>());
    }
  }
}

TEST(ComputeXTest, ErrorOrder) {
  auto key = Key(kA3);
  for (const auto& v : VectorList("account_keys.json", "srp_x_errors")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    UserAuth auth = AuthFrom(v["user_auth"]);
    // The group is chosen first (as sign-in does), then x.
    auto group = srpGroupForUserAuth(auth);
    // A placeholder that stays in place if both steps succeed. It then fails either comparison
    // below, so a vector that unexpectedly passes is noticed.
    Error error("(no error)");
    if (!group) {
      error = group.error();
    } else if (auto x = computeX("a@b.c", "pw", *key, auth); !x) {
      error = x.error();
    }
    // Vectors that give a message must match it exactly; for the rest it is enough that some error
    // came up.
    if (v.contains("error")) {
      EXPECT_EQ(error.Message(), v["error"].get<std::string>());
    } else {
      EXPECT_NE(error.Message(), "(no error)");  // a decoder error
    }
  }
}

TEST(ComputeXTest, EmailAndPasswordVariants) {
  auto key = Key(kA3);
  // One UserAuth for each of the two inner formulas, with the same count and salt.
  UserAuth auths[] = {{"SRPg-4096", "PBES2g-HS256", 10, "sRR1NFxwYt0opeQPerfSfA"},
                      {"SRP-4096", "PBES2-HS256", 10, "sRR1NFxwYt0opeQPerfSfA"}};
  for (const auto& auth : auths) {
    SCOPED_TRACE(auth.Method + " " + auth.AlgString);
    auto base = computeX("alex@example.com", "Pässword", *key, auth);
    ASSERT_TRUE(base);
    struct Variant {
      std::string email, password;
      bool same;
    } variants[] = {
        {"ALEX@Example.COM", "Pässword", true},
        {" \talex@example.com\u3000", "Pässword", true},
        {"alex@example.com", "  Pässword\u00a0", true},
        {"alex@example.com", "Pa\u0308ssword", true},  // decomposed
        {"alex@example.com", "pässword", false},
        {"alex2@example.com", "Pässword", false},
    };
    for (const auto& v : variants) {
      auto x = computeX(v.email, v.password, *key, auth);
      ASSERT_TRUE(x);
      EXPECT_EQ(*x == *base, v.same) << v.email << " / " << v.password;
    }
    // The same e-mail and password with another account key must give another x, which shows that
    // the account key enters the result.
    auto otherKey = computeX("alex@example.com", "Pässword", *Key(kA2), auth);
    ASSERT_TRUE(otherKey);
    EXPECT_NE(*otherKey, *base);
  }
}

TEST(ComputeMUKTest, Vectors) {
  for (const auto& v : VectorList("account_keys.json", "master_unlock_key")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    std::string alg = v["alg"].get<std::string>();
    if (v.contains("error")) {
      // The error vectors are tried with fixed, otherwise valid inputs, so the algorithm name is
      // what brings the error about.
      auto muk = ComputeMUK(alg, "a@b.c", "pw", *Key(kA3), "salt", 1);
      ASSERT_FALSE(muk);
      EXPECT_EQ(muk.error().Message(), v["error"].get<std::string>());
      continue;
    }
    // ComputeMUK takes the salt as raw bytes, hence FromHex, whereas computeX decodes the base64
    // text in a UserAuth.
    auto muk = ComputeMUK(alg, v["email"].get<std::string>(), v["password"].get<std::string>(),
                          *Key(v["account_key"].get<std::string>()),
                          FromHex(v["salt_hex"].get<std::string>()),
                          v["iterations"].get<uint32_t>());
    ASSERT_TRUE(muk) << muk.error().Text();
    EXPECT_EQ(ToHex(*muk), v["expected_muk_hex"].get<std::string>());
  }
}

TEST(ComputeMUKTest, EmailAndPasswordVariants) {
  auto key = Key(kA3);
  for (std::string alg : {"PBES2g-HS256", "PBES2-HS256"}) {
    SCOPED_TRACE(alg);
    auto base = ComputeMUK(alg, "alex@example.com", "Pässword", *key, "salt", 10);
    ASSERT_TRUE(base);
    struct Variant {
      std::string email, password;
      bool same;
    } variants[] = {
        {"ALEX@example.COM", "Pässword", true},
        {" alex@example.com", "Pässword", false},  // the MUK does not trim the e-mail
        {"alex@example.com", "\u3000Pässword ", true},
        {"alex@example.com", "Pa\u0308ssword", true},
        {"alex@example.com", "Password", false},
    };
    for (const auto& v : variants) {
      auto muk = ComputeMUK(alg, v.email, v.password, *key, "salt", 10);
      ASSERT_TRUE(muk);
      EXPECT_EQ(*muk == *base, v.same) << v.email << " / " << v.password;
    }
  }
}

// The SRP exchanges of the engine vectors start from x vectors of the
// derivation; their verifiers are the known answers.
TEST(ComputeVerifierTest, MatchesTheVerifiersOfTheExchangeVectors) {
  // Loaded once, outside the loops, since every x vector is compared with every exchange.
  const nlohmann::json exchanges = VectorList("srp_engine.json", "exchanges");
  int matched = 0;
  for (const auto& v : VectorList("account_keys.json", "srp_x")) {
    for (const auto& exchange : exchanges) {
      // The two files are joined on the x value: an exchange that starts from another x has no
      // e-mail and password to derive its verifier from.
      if (exchange["x_hex"] != v["expected_x_hex"]) continue;
      SCOPED_TRACE(v["name"].get<std::string>() + " / " + exchange["name"].get<std::string>());
      auto verifier = ComputeVerifier(v["email"].get<std::string>(), v["password"].get<std::string>(),
                                      *Key(v["account_key"].get<std::string>()), AuthFrom(v["user_auth"]));
      ASSERT_TRUE(verifier) << verifier.error().Text();
      EXPECT_EQ(verifier->Hex(), exchange["expected_v_hex"].get<std::string>());
      ++matched;
    }
  }
  // Without this count the test would pass with nothing checked if the two vector files no longer
  // had an x in common.
  EXPECT_GE(matched, 2) << "the 2048- and 4096-bit exchanges both start from an x vector";
}

TEST(ComputeVerifierTest, NoVerifierOutsideTheKnownGroups) {
  auto key = Key(kA3);
  // The verifier depends on the group as well as on x, so a method with no known group gives the
  // lookup's error and no verifier.
  auto noGroup = ComputeVerifier("a", "b", *key, UserAuth{"SRP-1536", "PBES2g-HS256", 1, ""});
  ASSERT_FALSE(noGroup);
  EXPECT_EQ(noGroup.error().Message(), "SRP group not found for method: SRP-1536");
}

TEST(UserAuthTest, JSONAndEquality) {
  UserAuth auth{"SRPg-4096", "PBES2g-HS256", 100000, "sRR1NFxwYt0opeQPerfSfA"};
  std::string text = json::Encode(auth);
  // The exact text is compared, so the order of the members and their short names are both fixed.
  EXPECT_EQ(text,
            R"({"method":"SRPg-4096","alg":"PBES2g-HS256","iterations":100000,)"
            R"("salt":"sRR1NFxwYt0opeQPerfSfA"})");
  auto back = json::Decode<UserAuth>(text);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->Equal(auth));

  // Four copies, each with a different member changed, show that Equal looks at all four.
  UserAuth changed[] = {auth, auth, auth, auth};
  changed[0].Method = "SRP-4096";
  changed[1].AlgString = "PBES2-HS256";
  changed[2].Iterations = 1;
  changed[3].Salt = "";
  for (const auto& other : changed) EXPECT_FALSE(auth.Equal(other));

  // The overload for optional values: two absent ones are equal, and an absent one differs from a
  // present one on either side.
  EXPECT_TRUE(Equal(std::nullopt, std::nullopt));
  EXPECT_FALSE(Equal(auth, std::nullopt));
  EXPECT_FALSE(Equal(std::nullopt, auth));
  EXPECT_TRUE(Equal(auth, auth));

  // The count must fit 32 unsigned bits, so -1 and 4294967296, which is 2^32, are refused instead
  // of wrapping round.
  EXPECT_FALSE(json::Decode<UserAuth>(R"({"iterations":-1})"));
  EXPECT_FALSE(json::Decode<UserAuth>(R"({"iterations":4294967296})"));
  EXPECT_FALSE(json::Decode<UserAuth>(R"({"method":5})"));
  // Missing members are no error and keep their defaults.
  auto empty = json::Decode<UserAuth>("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Equal(UserAuth{}));
}

}  // namespace
}  // namespace qz::crypto
