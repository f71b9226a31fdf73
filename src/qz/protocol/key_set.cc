/*
 * Encrypts and opens key sets, which have two layers: an outside key encrypts the set's symmetric
 * key, and that symmetric key encrypts the set's private key. Opening goes from the outside in:
 * each Decrypt method recovers the symmetric key's JSON in its own way, then hands over to one
 * shared helper. Encrypting produces both messages, and one helper puts them together with the
 * public key. A step that fails ends the call with its error.
 */
#include "qz/protocol/key_set.h"

#include <algorithm>
#include <limits>

#include "qz/base64/base64.h"
#include "qz/crypto/derivation.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"

namespace qz::protocol {

Bytes EncryptedSymmetricKey::Salt() const { return base64::RawURLDecode(P2S).value_or(Bytes()); }

Result<nlohmann::json> EncryptedSymmetricKey::ToMapStringInterface() const {
  return crypto::jwk::ToMapStringInterface(*this);
}

namespace {

using crypto::KeySet;
using crypto::SymmetricKey;
using crypto::jwk::RsaOaepMessage;

// Steps shared by both ways of opening: the symmetric key's JSON opens the
// private key, which gives the pair. The stored public key is not consulted.
Result<KeySet> openWithSymmetricKeyJSON(const EncryptedKeySet& set, std::string_view symKeyJSON) {
  QZ_ASSIGN_OR_RETURN(SymmetricKey symKey, json::Decode<SymmetricKey>(symKeyJSON));
  QZ_ASSIGN_OR_RETURN(Bytes priKeyJSON, symKey.Decrypt(set.EncPriKey));
  QZ_ASSIGN_OR_RETURN(RsaOaepMessage priKey, json::Decode<RsaOaepMessage>(priKeyJSON));
  QZ_ASSIGN_OR_RETURN(crypto::jwk::RsaOaep pair, priKey.Key());
  std::string kid = symKey.kid;
  // The key ID comes from the decrypted symmetric key, not from the set's UUID; it is copied out
  // before symKey is moved from.
  return KeySet{std::move(kid), std::move(symKey), std::move(pair)};
}

EncryptedKeySet assembleKeySet(const KeySet& keySet, const RsaOaepMessage& priKey,
                               crypto::jwk::JwkMessage encSymKey, crypto::jwk::JwkMessage encPriKey) {
  EncryptedKeySet set;
  set.UUID = keySet.KID;
  // Read before encSymKey is moved from below; it names the key that encrypted the symmetric key.
  set.EncryptedBy = encSymKey.kid;
  set.SN = 1;
  // Only the envelope part is assigned, so Alg, P2C and P2S keep their defaults: empty, 0 and
  // empty.
  static_cast<crypto::jwk::JwkMessage&>(set.EncSymKey) = std::move(encSymKey);
  set.EncPriKey = std::move(encPriKey);
  set.PubKey = priKey.Public();
  return set;
}

// The private key under the set's own symmetric key, with the already
// encrypted symmetric key.
Result<EncryptedKeySet> sealKeySet(const KeySet& keySet, crypto::jwk::JwkMessage encSymKey) {
  RsaOaepMessage priKey = crypto::jwk::RsaOaepMessageFromKey(keySet.KeyPair);
  QZ_ASSIGN_OR_RETURN(auto encPriKey, keySet.SymKey.Encrypt(priKey.Bytes()));
  return assembleKeySet(keySet, priKey, std::move(encSymKey), std::move(encPriKey));
}

// PBKDF2 runs at least once; counts beyond 32 bits stay too large, which
// the derivation reports.
uint32_t iterationCount(int64_t p2c) {
  // A bare cast would keep just the low 32 bits, turning 4294967297 into 1; clamped, it becomes
  // 4294967295.
  return static_cast<uint32_t>(std::clamp<int64_t>(p2c, 0, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

Result<Bytes> EncryptedKeySet::ComputeMUK(std::string_view email, std::string_view password,
                                          const crypto::AccountKey& accountKey) const {
  // A set fresh from EncryptKeySetWithSymmetricKey has no algorithm, salt or iterations yet, so
  // these must be filled in first.
  return crypto::ComputeMUK(EncSymKey.Alg, email, password, accountKey, EncSymKey.Salt(),
                            iterationCount(EncSymKey.P2C));
}

Result<KeySet> EncryptedKeySet::DecryptWithSymmetricKey(const SymmetricKey& key) const {
  QZ_ASSIGN_OR_RETURN(Bytes symKeyJSON, key.Decrypt(EncSymKey));
  return openWithSymmetricKeyJSON(*this, symKeyJSON);
}

Result<KeySet> EncryptedKeySet::DecryptWithKeyPairKey(const crypto::jwk::RsaOaep& keyPair) const {
  // EncryptedBy is not compared with the pair here; the caller picks the pair.
  QZ_ASSIGN_OR_RETURN(Bytes symKeyJSON, keyPair.Decrypt(EncSymKey));
  return openWithSymmetricKeyJSON(*this, symKeyJSON);
}

Result<EncryptedKeySet> EncryptKeySetWithSymmetricKey(const KeySet& keySet, const SymmetricKey& key) {
  QZ_ASSIGN_OR_RETURN(auto encSymKey, key.Encrypt(keySet.SymKey.Bytes()));
  return sealKeySet(keySet, std::move(encSymKey));
}

Result<EncryptedKeySet> EncryptKeySetWithKeyPair(const KeySet& keySet,
                                                 const crypto::jwk::RsaOaep& keyPair) {
  return EncryptKeySetWithPubKey(keySet, keyPair.PublicKey());
}

Result<EncryptedKeySet> EncryptKeySetWithPubKey(const KeySet& keySet,
                                                const crypto::jwk::PubKey& pubKey) {
  RsaOaepMessage priKey = crypto::jwk::RsaOaepMessageFromKey(keySet.KeyPair);
  QZ_ASSIGN_OR_RETURN(auto encPriKey, keySet.SymKey.Encrypt(priKey.Bytes()));
  QZ_ASSIGN_OR_RETURN(auto encSymKey, pubKey.Encrypt(keySet.SymKey.Bytes()));
  return assembleKeySet(keySet, priKey, std::move(encSymKey), std::move(encPriKey));
}

const EncryptedKeySet* EncryptedKeySets::EncryptedByMP() const {
  if (!KeySets) return nullptr;
  // The pointer returned refers into KeySets, so it is valid only while that list is left
  // unchanged.
  for (const EncryptedKeySet& set : *KeySets) {
    if (set.EncryptedBy == kEncryptedByMP) return &set;
  }
  return nullptr;
}

}  // namespace qz::protocol
