// The JSON Web Key form of an RSA key pair: the public members of PubKeyMsg
// followed by the private parts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qz/crypto/jwk/fingerprint.h"
#include "qz/crypto/jwk/pub_key_msg.h"
#include "qz/crypto/jwk/rsa_oaep.h"
#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::crypto::jwk {

struct RsaOaepMessage {
  std::string alg;
  bool ext = false;
  std::string e;
  std::string n;
  std::optional<std::vector<std::string>> key_ops;
  std::string kty;
  std::string kid;
  // Private parts, base64url without padding.
  std::string d;
  std::string dp;
  std::string dq;
  std::string p;
  std::string q;
  std::string qi;

  // Members alg, ext, e, n, key_ops, kty, kid, d, dp, dq, p, q, qi.
  void WriteJson(json::Writer& w) const;
  static Result<RsaOaepMessage> FromJson(const nlohmann::json& j);
  // Compact JSON.
  qz::Bytes Bytes() const;

  // The seven public members.
  PubKeyMsg Public() const;
  // Decodes d, dp, dq, e, n, p, q, qi in this order; the first decoding
  // error is returned. The parts are not checked to form a valid key.
  Result<RsaOaep> Key() const;
  // The fingerprint of the decoded e and n, with key_ops as uses.
  Result<jwk::Fingerprint> Fingerprint() const;
  // The display record of the public members only; the fingerprint is left
  // out when a member does not decode.
  std::string ToJSON() const;

  bool operator==(const RsaOaepMessage&) const = default;
};

// The public members as PubKeyMsgFromPubKey, then the encoded private parts.
RsaOaepMessage RsaOaepMessageFromKey(const RsaOaep& key);

}  // namespace qz::crypto::jwk
