/*
 * Moves RSA keys between JSON, message structs with base64url text, and key structs with raw
 * bytes. FromJSON and then Key lead inwards; the FromKey and FromPubKey functions and then
 * WriteJSON lead outwards. The private form reuses the public one for its shared members and for
 * display, so ToJSON shows public members on either type. No step checks that the numbers form a
 * working key.
 */
#include "qz/crypto/jwk/rsa_key_json.h"

#include "qz/base64/base64.h"
#include "qz/json/reader.h"

namespace qz::crypto::jwk {

void PubKeyMsg::WriteJSON(json::Writer& w) const {
  w.BeginObject()
      .Member("alg", alg)
      .Member("ext", ext)
      .Member("e", e)
      .Member("n", n)
      .Member("key_ops", key_ops)
      .Member("kty", kty)
      .Member("kid", kid)
      .EndObject();
}

Result<PubKeyMsg> PubKeyMsg::FromJSON(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "PubKeyMsg"));
  PubKeyMsg m;
  // Each read returns at once on failure, so a half-filled m never reaches the caller.
  QZ_RETURN_IF_ERROR(r.Read("alg", m.alg));
  QZ_RETURN_IF_ERROR(r.Read("ext", m.ext));
  QZ_RETURN_IF_ERROR(r.Read("e", m.e));
  QZ_RETURN_IF_ERROR(r.Read("n", m.n));
  QZ_RETURN_IF_ERROR(r.Read("key_ops", m.key_ops));
  QZ_RETURN_IF_ERROR(r.Read("kty", m.kty));
  QZ_RETURN_IF_ERROR(r.Read("kid", m.kid));
  return m;
}

Result<PubKey> PubKeyMsg::Key() const {
  PubKey key;
  QZ_ASSIGN_OR_RETURN(key.e, base64::RawURLDecode(e));
  QZ_ASSIGN_OR_RETURN(key.n, base64::RawURLDecode(n));
  // A name that is not known becomes kNone without an error, so a key can be loaded and
  // fingerprinted although Encrypt will refuse it.
  key.alg = RsaOaepAlgFromName(alg);
  key.kid = kid;
  return key;
}

Result<jwk::Fingerprint> PubKeyMsg::Fingerprint() const {
  QZ_ASSIGN_OR_RETURN(auto key, Key());
  // A missing key_ops counts as an empty list of uses.
  return NewRSAFingerprint(key.e, key.n, key_ops.value_or(std::vector<std::string>{}));
}

std::string PubKeyMsg::ToJSON() const {
  auto fingerprint = Fingerprint();
  // A failed fingerprint turns into empty text, which PubKeyDisplay::WriteJSON leaves out; the
  // record itself is still written.
  return json::Encode(PubKeyDisplay{*this, fingerprint ? fingerprint->legible : ""});
}

// Encodes without padding: the exponent bytes 01 00 01 become "AQAB", and a 256-byte modulus takes
// 342 characters where the padded form has 344.
PubKeyMsg PubKeyMsgFromPubKey(const PubKey& key) {
  return PubKeyMsg{
      .alg = String(key.alg),
      .ext = true,
      .e = base64::RawURLEncode(key.e),
      .n = base64::RawURLEncode(key.n),
      .key_ops = std::vector<std::string>{"encrypt", "decrypt"},
      .kty = "RSA",
      .kid = key.kid,
  };
}

void PubKeyDisplay::WriteJSON(json::Writer& w) const {
  w.BeginObject().Member("pubKey", pub_key);
  if (!fingerprint.empty()) w.Member("fingerprint", fingerprint);
  w.EndObject();
}

void RsaOaepMessage::WriteJSON(json::Writer& w) const {
  w.BeginObject()
      .Member("alg", alg)
      .Member("ext", ext)
      .Member("e", e)
      .Member("n", n)
      .Member("key_ops", key_ops)
      .Member("kty", kty)
      .Member("kid", kid)
      .Member("d", d)
      .Member("dp", dp)
      .Member("dq", dq)
      .Member("p", p)
      .Member("q", q)
      .Member("qi", qi)
      .EndObject();
}

Result<RsaOaepMessage> RsaOaepMessage::FromJSON(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "RsaOaepMessage"));
  RsaOaepMessage m;
  QZ_RETURN_IF_ERROR(r.Read("alg", m.alg));
  QZ_RETURN_IF_ERROR(r.Read("ext", m.ext));
  QZ_RETURN_IF_ERROR(r.Read("e", m.e));
  QZ_RETURN_IF_ERROR(r.Read("n", m.n));
  QZ_RETURN_IF_ERROR(r.Read("key_ops", m.key_ops));
  QZ_RETURN_IF_ERROR(r.Read("kty", m.kty));
  QZ_RETURN_IF_ERROR(r.Read("kid", m.kid));
  QZ_RETURN_IF_ERROR(r.Read("d", m.d));
  QZ_RETURN_IF_ERROR(r.Read("dp", m.dp));
  QZ_RETURN_IF_ERROR(r.Read("dq", m.dq));
  QZ_RETURN_IF_ERROR(r.Read("p", m.p));
  QZ_RETURN_IF_ERROR(r.Read("q", m.q));
  QZ_RETURN_IF_ERROR(r.Read("qi", m.qi));
  return m;
}

// Encodes the whole message, private parts included; ToJSON is the form without them.
qz::Bytes RsaOaepMessage::Bytes() const { return json::Encode(*this); }

// Names each member that may be shown, which is what keeps the private parts out of ToJSON. A
// member added to the struct stays hidden until it is listed here.
PubKeyMsg RsaOaepMessage::Public() const {
  return PubKeyMsg{.alg = alg, .ext = ext, .e = e, .n = n, .key_ops = key_ops, .kty = kty, .kid = kid};
}

Result<RsaOaep> RsaOaepMessage::Key() const {
  RsaOaep key;
  QZ_ASSIGN_OR_RETURN(key.d, base64::RawURLDecode(d));
  QZ_ASSIGN_OR_RETURN(key.dp, base64::RawURLDecode(dp));
  QZ_ASSIGN_OR_RETURN(key.dq, base64::RawURLDecode(dq));
  QZ_ASSIGN_OR_RETURN(key.e, base64::RawURLDecode(e));
  QZ_ASSIGN_OR_RETURN(key.n, base64::RawURLDecode(n));
  QZ_ASSIGN_OR_RETURN(key.p, base64::RawURLDecode(p));
  QZ_ASSIGN_OR_RETURN(key.q, base64::RawURLDecode(q));
  QZ_ASSIGN_OR_RETURN(key.qi, base64::RawURLDecode(qi));
  // As with public keys, an unknown name gives kNone, and Decrypt then reports the missing
  // algorithm.
  key.alg = RsaOaepAlgFromName(alg);
  key.kid = kid;
  return key;
}

// Goes through Key, so a private part that does not decode, such as qi, makes this fail as well,
// although only e and n are passed on.
Result<jwk::Fingerprint> RsaOaepMessage::Fingerprint() const {
  QZ_ASSIGN_OR_RETURN(auto key, Key());
  return NewRSAFingerprint(key.e, key.n, key_ops.value_or(std::vector<std::string>{}));
}

std::string RsaOaepMessage::ToJSON() const {
  auto fingerprint = Fingerprint();
  return json::Encode(PubKeyDisplay{Public(), fingerprint ? fingerprint->legible : ""});
}

// Starts from the public form so that both forms of one key agree on ext, key_ops, kty and the
// encoded e and n.
RsaOaepMessage RsaOaepMessageFromKey(const RsaOaep& key) {
  PubKeyMsg pub = PubKeyMsgFromPubKey(key.PublicKey());
  return RsaOaepMessage{
      .alg = pub.alg,
      .ext = pub.ext,
      .e = pub.e,
      .n = pub.n,
      .key_ops = pub.key_ops,
      .kty = pub.kty,
      .kid = pub.kid,
      .d = base64::RawURLEncode(key.d),
      .dp = base64::RawURLEncode(key.dp),
      .dq = base64::RawURLEncode(key.dq),
      .p = base64::RawURLEncode(key.p),
      .q = base64::RawURLEncode(key.q),
      .qi = base64::RawURLEncode(key.qi),
  };
}

}  // namespace qz::crypto::jwk
