// The encrypted symmetric key of a key set: an encrypted-message envelope
// plus, for the primary key set, the parameters that derive the master
// unlock key that encrypted it.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/error.h"
#include "qz/json/record.h"

namespace qz::protocol {

struct EncryptedSymmetricKey : crypto::jwk::JwkMessage {
  std::string Alg;  // MUK algorithm of the primary key set; else empty
  int64_t P2C = 0;  // PBKDF2 iterations of the MUK; else 0
  std::string P2S;  // PBKDF2 salt of the MUK, base64url; else empty

  // "p2s" decoded, padded or not; empty when it does not decode.
  Bytes Salt() const;
  // The envelope members only (kid, enc, cty, iv, data) as a JSON object.
  Result<nlohmann::json> ToMapStringInterface() const;

  bool operator==(const EncryptedSymmetricKey&) const = default;

  static constexpr auto kJson = json::Record<EncryptedSymmetricKey>(
      "EncryptedSymmetricKey",
      json::Base<crypto::jwk::JwkMessage>(),
      json::Member("alg", &EncryptedSymmetricKey::Alg),
      json::Member("p2c", &EncryptedSymmetricKey::P2C),
      json::Member("p2s", &EncryptedSymmetricKey::P2S));
};

}  // namespace qz::protocol
