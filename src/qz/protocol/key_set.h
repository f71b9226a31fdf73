// Key sets: the encrypted symmetric key of a set, the set as the account
// server stores it and how one is encrypted and opened, and the reply
// listing a user's key sets. Shared by the client and the reference server.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/crypto/account_key.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/crypto/jwk/rsa_oaep.h"
#include "qz/crypto/key_set.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/record.h"

namespace qz::protocol {

// The encrypted symmetric key of a key set: an encrypted-message envelope
// plus, for the primary key set, the parameters that derive the master
// unlock key that encrypted it.
struct EncryptedSymmetricKey : crypto::jwk::JwkMessage {
  std::string Alg;  // MUK algorithm of the primary key set; else empty
  int64_t P2C = 0;  // PBKDF2 iterations of the MUK; else 0
  std::string P2S;  // PBKDF2 salt of the MUK, base64url; else empty

  // "p2s" decoded, padded or not; empty when it does not decode.
  Bytes Salt() const;
  // The envelope members only (kid, enc, cty, iv, data) as a JSON object.
  Result<nlohmann::json> ToMapStringInterface() const;

  bool operator==(const EncryptedSymmetricKey&) const = default;

  static constexpr auto kJSON = json::Record<EncryptedSymmetricKey>(
      "EncryptedSymmetricKey",
      json::Base<crypto::jwk::JwkMessage>(),
      json::Member("alg", &EncryptedSymmetricKey::Alg),
      json::Member("p2c", &EncryptedSymmetricKey::P2C),
      json::Member("p2s", &EncryptedSymmetricKey::P2S));
};

// A key set as the account server stores it, and how one is encrypted and
// opened. Shared by the client and the reference server.
// Marks the primary key set, encrypted with the master unlock key.
inline constexpr std::string_view kEncryptedByMP = "mp";

struct EncryptedKeySet {
  std::string UUID;
  std::string EncryptedBy;  // "mp", or the key set whose key pair encrypted this one
  int64_t SN = 0;           // sequence number
  EncryptedSymmetricKey EncSymKey;
  crypto::jwk::JwkMessage EncPriKey;  // the private key, under the set's own symmetric key
  crypto::jwk::PubKeyMsg PubKey;
  // Carried unchanged and never interpreted: JSON text, empty for null.
  std::string EncSPriKey;
  std::string SPubKey;

  // The master unlock key from this set's algorithm, salt and iterations.
  Result<Bytes> ComputeMUK(std::string_view email, std::string_view password,
                           const crypto::AccountKey& accountKey) const;

  // Opens the set with a symmetric key (the MUK, under key ID "mp", for the
  // primary set).
  Result<crypto::KeySet> DecryptWithSymmetricKey(const crypto::SymmetricKey& key) const;
  // Opens the set with the key pair of the set named in "encryptedBy".
  Result<crypto::KeySet> DecryptWithKeyPairKey(const crypto::jwk::RsaOaep& keyPair) const;

  bool operator==(const EncryptedKeySet&) const = default;

  static constexpr auto kJSON = json::Record<EncryptedKeySet>(
      "EncryptedKeySet",
      json::Member("uuid", &EncryptedKeySet::UUID),
      json::Member("encryptedBy", &EncryptedKeySet::EncryptedBy),
      json::Member("sn", &EncryptedKeySet::SN),
      json::Member("encSymKey", &EncryptedKeySet::EncSymKey),
      json::Member("encPriKey", &EncryptedKeySet::EncPriKey),
      json::Member("pubKey", &EncryptedKeySet::PubKey),
      json::RawMember("encSPriKey", &EncryptedKeySet::EncSPriKey),
      json::RawMember("spubKey", &EncryptedKeySet::SPubKey));
};

// Encrypts a key set's symmetric key with another symmetric key: for the
// primary key set the MUK under key ID "mp", which becomes "encryptedBy".
// The MUK parameters ("alg", "p2c", "p2s") are left for the caller to set.
Result<EncryptedKeySet> EncryptKeySetWithSymmetricKey(const crypto::KeySet& keySet,
                                                      const crypto::SymmetricKey& key);
// Encrypts a key set to a key pair's public part.
Result<EncryptedKeySet> EncryptKeySetWithKeyPair(const crypto::KeySet& keySet,
                                                 const crypto::jwk::RsaOaep& keyPair);
// Encrypts a key set to a public key: the private key under the set's own
// symmetric key, that symmetric key under the public key.
Result<EncryptedKeySet> EncryptKeySetWithPubKey(const crypto::KeySet& keySet,
                                                const crypto::jwk::PubKey& pubKey);

// The server's reply listing a user's key sets.
struct EncryptedKeySets {
  int64_t Version = 0;
  // In the server's order; absent is written as null.
  std::optional<std::vector<EncryptedKeySet>> KeySets;

  // The first key set encrypted by "mp" (the primary key set); null when
  // there is none.
  const EncryptedKeySet* EncryptedByMP() const;

  static constexpr auto kJSON = json::Record<EncryptedKeySets>(
      "EncryptedKeySets",
      json::Member("version", &EncryptedKeySets::Version),
      json::Member("keysets", &EncryptedKeySets::KeySets));
};

}  // namespace qz::protocol
