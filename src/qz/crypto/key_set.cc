/*
 * Finds key sets by ID and makes new random ones. The RSA pair is made first, because the
 * symmetric key and the set take over its ID.
 */
#include "qz/crypto/key_set.h"

namespace qz::crypto {

jwk::Fingerprint KeySet::Fingerprint() const { return KeyPair.Fingerprint(); }

const KeySet* KeySets::KeySetWithKID(std::string_view kid) const {
  for (const KeySet& set : *this) {
    if (set.KID == kid) return &set;
  }
  return nullptr;
}

Result<KeySet> NewRandomKeySet() {
  QZ_ASSIGN_OR_RETURN(jwk::RsaOaep pair, jwk::NewRsaOaep(jwk::RsaOaepAlg::kRsaOaep));
  QZ_ASSIGN_OR_RETURN(SymmetricKey symKey, NewRandomSymmetricKeyWithKID(pair.kid));
  // Copied before pair is moved from below.
  std::string kid = pair.kid;
  return KeySet{std::move(kid), std::move(symKey), std::move(pair)};
}

}  // namespace qz::crypto
