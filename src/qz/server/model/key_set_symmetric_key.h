// The encrypted symmetric key of a key set: an encrypted-message envelope
// plus, for the primary key set, the parameters that derive the master
// unlock key that encrypted it.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "qz/crypto/jwk/jwk_message.h"
#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::server::model {

struct EncryptedSymmetricKey : crypto::jwk::JwkMessage {
  std::string Alg;  // MUK algorithm of the primary key set; else empty
  int64_t P2C = 0;  // PBKDF2 iterations of the MUK; else 0
  std::string P2S;  // PBKDF2 salt of the MUK, base64url; else empty

  // "p2s" decoded, padded or not; empty when it does not decode.
  Bytes Salt() const;
  // The envelope members only (kid, enc, cty, iv, data) as a JSON object.
  Result<nlohmann::json> ToMapStringInterface() const;

  // Members kid, enc, cty, iv (when not empty), data, alg, p2c, p2s.
  void WriteJson(json::Writer& w) const;
  static Result<EncryptedSymmetricKey> FromJson(const nlohmann::json& j);

  bool operator==(const EncryptedSymmetricKey&) const = default;
};

}  // namespace qz::server::model
