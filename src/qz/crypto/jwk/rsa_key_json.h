// The JSON forms of RSA keys: the public key (JWK), its display record with
// the fingerprint, and the private key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "qz/crypto/jwk/fingerprint.h"
#include "qz/crypto/jwk/rsa_oaep.h"
#include "qz/error.h"
#include "qz/json/writer.h"

namespace qz::crypto::jwk {

// The JSON Web Key form of an RSA public key (key type "RSA").
struct PubKeyMsg {
  std::string alg;                                  // "RSA-OAEP" or "RSA-OAEP-256"
  bool ext = false;
  std::string e;                                    // base64url without padding
  std::string n;                                    // base64url without padding
  std::optional<std::vector<std::string>> key_ops;
  std::string kty;                                  // "RSA"
  std::string kid;

  // Members alg, ext, e, n, key_ops, kty, kid, all always written.
  void WriteJSON(json::Writer& w) const;
  static Result<PubKeyMsg> FromJSON(const nlohmann::json& j);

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

// The public-key display record written by ToJSON of the key forms.
struct PubKeyDisplay {
  PubKeyMsg pub_key;
  std::string fingerprint;  // the legible text; left out when empty

  void WriteJSON(json::Writer& w) const;
};

// The JSON Web Key form of an RSA key pair: the public members of PubKeyMsg
// followed by the private parts.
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
  void WriteJSON(json::Writer& w) const;
  static Result<RsaOaepMessage> FromJSON(const nlohmann::json& j);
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
