/*
 * Checks the group table behind KnownGroup against stored vectors and against the primes built
 * into OpenSSL. Keys 3 to 7 give a group, and the other keys tried give a null pointer, which is
 * why each lookup is asserted before use.
 */
#include "qz/srp/group.h"

#include <openssl/bn.h>
#include <gtest/gtest.h>

#include "qz/srp/srp.h"
#include "support/vectors.h"

namespace qz::srp {
namespace {

using qz::testing::VectorList;

TEST(GroupTest, MatchVectors) {
  const nlohmann::json groups = VectorList("srp_engine.json", "groups");
  for (const auto& [key, v] : groups.items()) {
    SCOPED_TRACE(key);
    const Group* group = KnownGroup(std::stoi(key));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Label, v["label"].get<std::string>());
    EXPECT_EQ(group->N().Hex(), v["N_hex"].get<std::string>());
    EXPECT_EQ(group->Generator(), big::Int(v["g"].get<uint64_t>()));
    // No k is passed, so the client works out the default multiplier from the group, and that is
    // what the vector holds.
    SRP client = NewSRPClient(group, big::Int(1));
    EXPECT_EQ(client.Multiplier().Hex(), v["default_k_hex"].get<std::string>());
  }
}

// The 3072-bit and larger groups are also the MODP groups of RFC 3526.
TEST(GroupTest, TableAgreesWithRfc3526) {
  struct Case {
    int key;
    BIGNUM* (*prime)(BIGNUM*);
    int bits;
    uint64_t g;
    const char* label;
    int exponentSize;
  } cases[] = {
      {4, BN_get_rfc3526_prime_3072, 3072, 5, "5054A3072", 32},
      {5, BN_get_rfc3526_prime_4096, 4096, 5, "5054A4096", 38},
      {6, BN_get_rfc3526_prime_6144, 6144, 5, "5054A6144", 43},
      {7, BN_get_rfc3526_prime_8192, 8192, 19, "5054A8192", 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Group* group = KnownGroup(c.key);
    ASSERT_NE(group, nullptr);
    big::Int expected;
    // The function writes the prime into expected's own BIGNUM and returns that same pointer, so
    // there is nothing extra to free; null means failure.
    ASSERT_NE(c.prime(expected.bn()), nullptr);
    EXPECT_EQ(group->N(), expected);
    EXPECT_EQ(group->N().BitLength(), c.bits);
    EXPECT_EQ(group->Generator(), big::Int(c.g));
    EXPECT_EQ(group->Label, c.label);
    EXPECT_EQ(group->ExponentSize, c.exponentSize);
  }
  // The 2048-bit group is not among the MODP primes above, so only its sizes are checked here.
  ASSERT_NE(KnownGroup(3), nullptr);
  EXPECT_EQ(KnownGroup(3)->N().BitLength(), 2048);
  EXPECT_EQ(KnownGroup(3)->ExponentSize, 27);
}

TEST(GroupTest, NoGroupOutsideTheTable) {
  for (int key : {-1, 0, 1, 2, 8, 1024}) EXPECT_EQ(KnownGroup(key), nullptr) << key;
}

}  // namespace
}  // namespace qz::srp
