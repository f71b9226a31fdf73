/*
 * Checks that the parts of a generated key set all carry one identifier, and that a list of sets
 * is searched by it. The lookup returns a pointer to an element of the list, or null when no
 * identifier matches.
 */
#include "qz/crypto/key_set.h"

#include <gtest/gtest.h>

namespace qz::crypto {
namespace {

TEST(KeySet, NewRandomKeySetSharesOneIdentifier) {
  auto set = NewRandomKeySet();
  ASSERT_TRUE(set.has_value()) << set.error().Text();
  EXPECT_EQ(set->KID.size(), 26u);
  EXPECT_EQ(set->SymKey.kid, set->KID);
  EXPECT_EQ(set->KeyPair.kid, set->KID);
  EXPECT_EQ(set->KeyPair.alg, jwk::RsaOaepAlg::kRsaOaep);
  EXPECT_EQ(set->KeyPair.n.size(), 256u);
  EXPECT_EQ(set->SymKey.alg, "A256GCM");
  EXPECT_EQ(set->SymKey.RawKey().size(), 32u);
  EXPECT_EQ(set->Fingerprint(), set->KeyPair.PublicKey().Fingerprint());

  auto other = NewRandomKeySet();
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->KID, set->KID);
  EXPECT_NE(other->Fingerprint().legible, set->Fingerprint().legible);
}

TEST(KeySets, KeySetWithKIDFindsTheFirstExactMatch) {
  KeySets sets;
  for (const char* kid : {"primary", "group", "Group", "group"}) {
    KeySet set;
    set.KID = kid;
    set.SymKey.kid = kid;
    sets.push_back(set);
  }
  struct Case {
    const char* kid;
    const KeySet* want;
  };
  // These are addresses of elements, so they are taken only after the last push_back, which could
  // move them. Comparing addresses also tells the two "group" sets apart, which comparing
  // identifiers could not.
  const Case cases[] = {
      {"primary", &sets[0]},
      {"group", &sets[1]},  // the first of two
      {"Group", &sets[2]},  // case matters
      {"GROUP", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(sets.KeySetWithKID(c.kid), c.want) << c.kid;
  EXPECT_EQ(KeySets().KeySetWithKID("primary"), nullptr);
}

}  // namespace
}  // namespace qz::crypto
