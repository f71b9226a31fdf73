// The JSON Web Key form of an RSA public key (key type "RSA").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/crypto/jwk/fingerprint.h"
#include "qz/crypto/jwk/pub_key.h"
#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::crypto::jwk {

struct PubKeyMsg {
  std::string alg;                                  // "RSA-OAEP" or "RSA-OAEP-256"
  bool ext = false;
  std::string e;                                    // base64url without padding
  std::string n;                                    // base64url without padding
  std::optional<std::vector<std::string>> key_ops;
  std::string kty;                                  // "RSA"
  std::string kid;

  // Members alg, ext, e, n, key_ops, kty, kid, all always written.
  void WriteJson(json::Writer& w) const;
  static Result<PubKeyMsg> FromJson(const nlohmann::json& j);

  // Decodes "e", then "n" (padded or not); unknown alg names give kNone.
  Result<PubKey> Key() const;
  // The fingerprint of the decoded e and n, with key_ops as uses; the
  // decoder's error when they do not decode.
  Result<jwk::Fingerprint> Fingerprint() const;
  // The display record {"pubKey":...,"fingerprint":"..."}; the fingerprint
  // is left out when e or n do not decode.
  std::string ToJSON() const;

  bool operator==(const PubKeyMsg&) const = default;
};

// alg's name, ext true, e and n encoded, key_ops "encrypt" and "decrypt",
// kty "RSA", the key's kid.
PubKeyMsg PubKeyMsgFromPubKey(const PubKey& key);

}  // namespace qz::crypto::jwk
