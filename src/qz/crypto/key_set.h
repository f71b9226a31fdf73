// A decrypted key set: a symmetric key and an RSA-OAEP key pair under one
// identifier, the unit of key ownership.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qz/crypto/jwk/fingerprint.h"
#include "qz/crypto/jwk/rsa_oaep.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"

namespace qz::crypto {

struct KeySet {
  std::string KID;      // also the key ID of both keys
  SymmetricKey SymKey;
  jwk::RsaOaep KeyPair;

  // The fingerprint of the key pair.
  jwk::Fingerprint Fingerprint() const;

  bool operator==(const KeySet&) const = default;
};

// Key sets in the order they were opened, the primary key set first.
class KeySets : public std::vector<KeySet> {
 public:
  using std::vector<KeySet>::vector;

  // The first key set whose KID is exactly `kid`; null when there is none.
  // The pointer lives as long as the list is not changed.
  const KeySet* KeySetWithKID(std::string_view kid) const;
};

// A new "RSA-OAEP" 2048-bit pair under a new random Short UUID, and a
// random symmetric key under the same ID.
Result<KeySet> NewRandomKeySet();

}  // namespace qz::crypto
