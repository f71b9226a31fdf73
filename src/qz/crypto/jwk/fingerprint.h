// A short digest of an RSA public key that users compare by eye.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::crypto::jwk {

struct Fingerprint {
  Bytes data;                     // first 24 bytes of the digest; never written
  std::string kind;               // "kty": "RSA"
  std::string kid;                // not filled by the fingerprint operations
  std::vector<std::string> uses;  // "keyOps"
  std::string legible;            // data as 8 groups of 6 hex digits
  std::string owner_uuid;         // "owner": not filled by the fingerprint operations

  // Members kty, kid, keyOps, legible, owner.
  void WriteJSON(json::Writer& w) const;
  static Result<Fingerprint> FromJSON(const nlohmann::json& j);

  bool operator==(const Fingerprint&) const = default;
};

// Digests the decimal length of the exponent, a zero byte, the exponent and
// the modulus, exactly as given (leading zero bytes count). No uses give the
// single use "encrypt".
Fingerprint NewRSAFingerprint(std::string_view e, std::string_view n,
                              std::vector<std::string> uses = {});

}  // namespace qz::crypto::jwk
