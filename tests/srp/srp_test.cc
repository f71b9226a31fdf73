/*
 * Tests the SRP engine from both ends. A client is built from x and a server from the verifier v;
 * they swap public values through SetOthersPublic, each computes Key, and then the server's M and
 * the client's proof are checked in that order. Stored vectors fix the exact numbers, while random
 * exchanges check agreement in every group. The remaining tests pin the engine's state rules: what
 * a rejected public value does, what is cached, and which error comes back when a step is called
 * too early.
 */
#include "qz/srp/srp.h"

#include <utility>

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::srp {
namespace {

using big::Int;
using qz::testing::FromHex;
using qz::testing::VectorList;
using qz::testing::ToHex;

Int Hex(const nlohmann::json& v) { return NumberFromString(v.get<std::string>()); }

const Group& Group2048() { return *KnownGroup(3); }

// Used to build values just past the modulus, such as N + 1 and 2N. The sum is not reduced, which
// is the point of those tests.
Int Plus(const Int& a, const Int& b) {
  Int sum;
  BN_add(sum.bn(), a.bn(), b.bn());
  return sum;
}

TEST(SRPTest, KnownExchanges) {
  const nlohmann::json exchanges = VectorList("srp_engine.json", "exchanges");
  // The number of exchanges is pinned so that a vector file cut short cannot pass by looping over
  // less.
  ASSERT_EQ(exchanges.size(), 3u);
  for (const auto& v : exchanges) {
    SCOPED_TRACE(v["name"].get<std::string>());
    const Group* group = KnownGroup(v["group"].get<int>());
    ASSERT_NE(group, nullptr);
    Int k = Hex(v["k_hex"]);
    // In the vectors k is the session ID's bytes read as a number, not the default multiplier.
    EXPECT_EQ(k, big::BigIntFromBytes(v["session_id"].get<std::string>()));
    std::string salt = FromHex(v["salt_hex"].get<std::string>());
    std::string user = v["user_name"].get<std::string>();

    SRP client = NewSRPClient(group, Hex(v["x_hex"]), k);
    // The exponent has to be fixed before the public value is read, as A is computed from it.
    client.SetEphemeralPrivateForTesting(Hex(v["a_hex"]));
    EXPECT_EQ(client.EphemeralPublic().Hex(), v["expected_A_hex"].get<std::string>());
    auto verifier = client.Verifier();
    ASSERT_TRUE(verifier) << verifier.error().Text();
    EXPECT_EQ(verifier->Hex(), v["expected_v_hex"].get<std::string>());

    // The server gets the verifier the client has just produced, so from here on both sides rest
    // on the same x.
    SRP server = NewSRPServer(group, *verifier, k);
    server.SetEphemeralPrivateForTesting(Hex(v["b_hex"]));
    EXPECT_EQ(server.EphemeralPublic().Hex(), v["expected_B_hex"].get<std::string>());

    ASSERT_TRUE(client.SetOthersPublic(server.EphemeralPublic()));
    auto key = client.Key();
    ASSERT_TRUE(key) << key.error().Text();
    EXPECT_EQ(ToHex(*key), v["expected_key_hex"].get<std::string>());
    // u needs both A and B, so it is asked for only after the other side's value is set and the
    // key made.
    ASSERT_TRUE(client.ScramblingParameter());
    EXPECT_EQ(client.ScramblingParameter()->Hex(), v["expected_u_hex"].get<std::string>());
    EXPECT_EQ(client.PremasterKey().Hex(), v["expected_S_hex"].get<std::string>());

    ASSERT_TRUE(server.SetOthersPublic(client.EphemeralPublic()));
    auto serverKey = server.Key();
    ASSERT_TRUE(serverKey) << serverKey.error().Text();
    // The client gets here from x and the server from v, so equal keys mean that the two formulas
    // agree.
    EXPECT_EQ(*serverKey, *key);
    EXPECT_EQ(server.PremasterKey(), client.PremasterKey());

    // Proofs: the server's M convinces the client, whose proof then
    // convinces the server.
    auto serverM = server.M(salt, user);
    ASSERT_TRUE(serverM);
    EXPECT_EQ(ToHex(*serverM), v["expected_M_hex"].get<std::string>());
    // This call also changes the client's state: without an accepted server proof, ClientProof
    // returns an error.
    EXPECT_TRUE(client.GoodServerProof(salt, user, *serverM));
    auto proof = client.ClientProof();
    ASSERT_TRUE(proof) << proof.error().Text();
    EXPECT_EQ(ToHex(*proof), v["expected_client_proof_hex"].get<std::string>());
    EXPECT_TRUE(server.GoodClientProof(*proof));
  }
}

TEST(SRPTest, PublicValueValidity) {
  for (const auto& v : VectorList("srp_engine.json", "public_value_validity")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    SRP client = NewSRPClient(KnownGroup(v["group"].get<int>()), Int(7));
    EXPECT_EQ(client.IsPublicValid(Hex(v["value_hex"])), v["expected_valid"].get<bool>());
  }
  // Cases the vectors leave out: text with a minus sign, the not-a-number value, and an engine
  // that has no group to check against.
  SRP client = NewSRPClient(&Group2048(), Int(7));
  EXPECT_FALSE(client.IsPublicValid(NumberFromString("-1")));
  EXPECT_FALSE(client.IsPublicValid(Int::NotANumber()));
  EXPECT_FALSE(SRP().IsPublicValid(Int(5)));  // no group
}

TEST(SRPTest, RejectedPublicValuePoisonsTheState) {
  const Int& n = Group2048().N();
  Int twoN = Plus(n, n);
  // 0, N and 2N all leave 0 modulo N. Such a value would make the shared secret independent of the
  // password, so SRP must refuse each of them.
  for (const Int& bad : {Int(), n, twoN}) {
    SCOPED_TRACE(bad.Hex());
    SRP client = NewSRPClient(&Group2048(), Int(12345));
    auto status = client.SetOthersPublic(bad);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().Message(), "invalid public exponent");
    // A valid B afterwards does not help.
    ASSERT_TRUE(client.SetOthersPublic(Plus(n, Int(1))));
    auto key = client.Key();
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().Message(), "we've got bad data");
    // The verifier does not depend on B at all, yet it is refused too, with a message of its own.
    auto verifier = client.Verifier();
    ASSERT_FALSE(verifier);
    EXPECT_EQ(verifier.error().Message(), "we have bad data");
  }
}

TEST(SRPTest, RejectionAfterKeyClearsIt) {
  // The server is here only to supply a valid B. Its v of 99 does not belong to x = 12345, which
  // is fine as the two keys are never compared.
  SRP server = NewSRPServer(&Group2048(), Int(99));
  SRP client = NewSRPClient(&Group2048(), Int(12345));
  ASSERT_TRUE(client.SetOthersPublic(server.EphemeralPublic()));
  ASSERT_TRUE(client.Key());
  // Zero is rejected after the key has been made. The cached key must go with it, or the next
  // Key() would still hand it out.
  EXPECT_FALSE(client.SetOthersPublic(Int()));
  auto key = client.Key();
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().Message(), "we've got bad data");
}

TEST(SRPTest, NPlusOneIsAcceptedAndGivesAKey) {
  SRP client = NewSRPClient(&Group2048(), Int(12345));
  // N + 1 leaves 1 modulo N, so it passes although it is larger than N: the check is on the
  // remainder, not on the range.
  ASSERT_TRUE(client.SetOthersPublic(Plus(Group2048().N(), Int(1))));
  auto key = client.Key();
  ASSERT_TRUE(key) << key.error().Text();
  // The key is a 32-byte hash whatever the size of the group.
  EXPECT_EQ(key->size(), 32u);
}

TEST(SRPTest, KeyIsCached) {
  SRP server = NewSRPServer(&Group2048(), Int(99));
  SRP client = NewSRPClient(&Group2048(), Int(12345));
  ASSERT_TRUE(client.SetOthersPublic(server.EphemeralPublic()));
  auto first = client.Key();
  ASSERT_TRUE(first);
  Int s = client.PremasterKey();
  // Another B would change S, but the key is already made.
  ASSERT_TRUE(client.SetOthersPublic(Int(3)));
  auto second = client.Key();
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(client.PremasterKey(), s);
}

TEST(SRPTest, SecretExponentSizes) {
  for (int key = 3; key <= 7; ++key) {
    SCOPED_TRACE(key);
    const Group* group = KnownGroup(key);
    // The table's size counts only above 32 bytes: group 3 lists 27 and gets 32, while group 5
    // lists 38 and gets 38.
    int want = std::max(32, group->ExponentSize);
    // A draw has a leading zero byte now and then: the longest of a few
    // draws has the full size (all 16 short has probability 2^-128).
    int longest = 0;
    for (int i = 0; i < 16; ++i) {
      SRP client = NewSRPClient(group, Int(1), Int(1));
      longest = std::max(longest, static_cast<int>(client.EphemeralPrivateForTesting().ToBytes().size()));
    }
    EXPECT_EQ(longest, want);
    // A single draw may be short, so the server is held only to the upper limit.
    SRP server = NewSRPServer(group, Int(2), Int(1));
    EXPECT_LE(static_cast<int>(server.EphemeralPrivateForTesting().ToBytes().size()), want);
  }
}

// k = SHA-256(N ‖ g), computed apart from this code for every group (the
// vectors hold those of the 2048- and 4096-bit groups).
TEST(SRPTest, DefaultMultiplierForEveryGroup) {
  const std::pair<int, const char*> cases[] = {
      {3, "4cba3fb2923e01fb263ddbbb185a01c131c638f2561942e437727e02ca3c266d"},
      {4, "e08ba292553927cf62783ac3bc9c90f2bdd7325baaca4ac3a098bfa7fe77cfb7"},
      {5, "3516f0d285667a2bc686470c48edf380fd82558f16ac9fe7978b06b11efaf406"},
      {6, "4e357ef037f2872b1d5f982e6c4db77b7a2a9f8f87572dd8172d008f3a393b34"},
      {7, "5b6e2e2914ea2bc630e475840fc26b248b62c42d8b0e481cb34533b0b02f57b6"},
  };
  for (const auto& [key, k] : cases) {
    SCOPED_TRACE(key);
    const Group* group = KnownGroup(key);
    // Leaving k out selects the default, so the x of 1 has no effect on the result.
    EXPECT_EQ(NewSRPClient(group, Int(1)).Multiplier().Hex(), k);
    // A server given k = 0 takes the default too.
    EXPECT_EQ(NewSRPServer(group, Int(2), Int()).Multiplier().Hex(), k);
  }
}

// Client and server agree for fresh random exchanges in every group, and
// the default multiplier works as well as a given one.
TEST(SRPTest, ClientAndServerAgree) {
  for (int key = 3; key <= 7; ++key) {
    SCOPED_TRACE(key);
    const Group* group = KnownGroup(key);
    for (bool defaultK : {true, false}) {
      // An empty optional reaches both constructors as "no k given". Client and server must
      // receive the same k, or their keys would differ.
      std::optional<Int> k;
      if (!defaultK) k = big::BigIntFromBytes("VQ4JQM5DNFBOZM2SYE4XWVSKRU");
      Int x = NumberFromString("1bc9032e51ed345622c328e05727e69a754f5d1b30d9002218b4da9c14346bfa");
      SRP client = NewSRPClient(group, x, k);
      auto v = client.Verifier();
      ASSERT_TRUE(v);
      SRP server = NewSRPServer(group, *v, k);
      ASSERT_TRUE(client.SetOthersPublic(server.EphemeralPublic()));
      ASSERT_TRUE(server.SetOthersPublic(client.EphemeralPublic()));
      auto clientKey = client.Key();
      auto serverKey = server.Key();
      ASSERT_TRUE(clientKey && serverKey);
      EXPECT_EQ(*clientKey, *serverKey);

      // The order matters: M needs the server's key, the client must accept M before it makes its
      // proof, and the server checks that proof last.
      auto m = server.M("salt", "user");
      ASSERT_TRUE(m);
      ASSERT_TRUE(client.GoodServerProof("salt", "user", *m));
      auto proof = client.ClientProof();
      ASSERT_TRUE(proof);
      EXPECT_TRUE(server.GoodClientProof(*proof));
    }
  }
}

TEST(SRPTest, WrongPasswordGivesAnotherKey) {
  // Stands for enrolment with x = 1111; the client that signs in below uses x = 2222 against that
  // verifier.
  SRP enrolled = NewSRPClient(&Group2048(), Int(1111));
  SRP server = NewSRPServer(&Group2048(), *enrolled.Verifier());
  SRP client = NewSRPClient(&Group2048(), Int(2222));
  ASSERT_TRUE(client.SetOthersPublic(server.EphemeralPublic()));
  ASSERT_TRUE(server.SetOthersPublic(client.EphemeralPublic()));
  EXPECT_NE(*client.Key(), *server.Key());
  auto m = server.M("", "user");
  ASSERT_TRUE(m);
  // The server can still compute M from its own key. The mismatch shows when the client checks it,
  // and the client then withholds its proof.
  EXPECT_FALSE(client.GoodServerProof("", "user", *m));
  auto proof = client.ClientProof();
  ASSERT_FALSE(proof);
  EXPECT_EQ(proof.error().Message(), "don't construct client proof until server is proved");
}

TEST(SRPTest, ErrorMessages) {
  // Generic so that one helper serves results of different value types. A success gives "(no
  // error)", which matches none of the expected texts.
  auto message = [](const auto& result) {
    return result ? std::string("(no error)") : result.error().Message();
  };
  SRP none;
  EXPECT_EQ(message(none.Key()), "group not set");
  EXPECT_EQ(message(none.Verifier()), "group not set");
  EXPECT_EQ(message(NewSRPClient(nullptr, Int(1)).Key()), "group not set");

  SRP client = NewSRPClient(&Group2048(), Int(5));
  // The client has its own A but no B yet, so it stops at u before looking at anything else.
  EXPECT_EQ(message(client.Key()),
            "failed to calculate u: both A and B must be known to calculate u");
  EXPECT_EQ(message(client.M("s", "u")), "don't try to prove anything before you have the key");
  EXPECT_EQ(message(client.ClientProof()), "don't construct client proof until server is proved");

  // An x of zero counts as not known. The verifier says so outright, while Key, given a valid B of
  // 3, reports only that something is missing.
  SRP noX = NewSRPClient(&Group2048(), Int());
  EXPECT_EQ(message(noX.Verifier()), "x must be known to calculate v");
  ASSERT_TRUE(noX.SetOthersPublic(Int(3)));
  EXPECT_EQ(message(noX.Key()), "not enough is known to create Key");

  SRP server = NewSRPServer(&Group2048(), Int(9));
  EXPECT_EQ(message(server.Verifier()), "server may not produce a verifier");
  EXPECT_EQ(message(server.Key()),
            "failed to calculate u: both A and B must be known to calculate u");
  // With no key on the server, a proof is simply not good: the answer is false and not an error.
  EXPECT_FALSE(server.GoodClientProof("anything"));
  EXPECT_EQ(message(server.ClientProof()), "not enough pieces in place to construct client proof");

  // Without v a server has no B.
  SRP noV = NewSRPServer(&Group2048(), Int());
  // The zero stands for "no B", and a client would refuse it as a public value.
  EXPECT_TRUE(noV.EphemeralPublic().IsZero());
}

TEST(SRPTest, MIsCachedWhateverTheArguments) {
  SRP server = NewSRPServer(&Group2048(), Int(99));
  SRP client = NewSRPClient(&Group2048(), Int(12345));
  ASSERT_TRUE(client.SetOthersPublic(server.EphemeralPublic()));
  ASSERT_TRUE(client.Key());
  // The first call fixes M for salt "salt" and user "alice". The second ignores its arguments and
  // returns the same bytes, so one engine cannot make proofs for two users.
  auto first = client.M("salt", "alice");
  auto second = client.M("other", "bob");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
}

}  // namespace
}  // namespace qz::srp
