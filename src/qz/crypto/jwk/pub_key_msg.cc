/*
 * Converts RSA public keys between JSON, the text form PubKeyMsg and the binary PubKey. Reading
 * goes through FromJson and then Key; writing goes through PubKeyMsgFromPubKey and then WriteJson.
 * Fingerprint builds on Key and ToJSON on Fingerprint, so a decoding error travels up that chain
 * until ToJSON drops it.
 */
#include "qz/crypto/jwk/pub_key_msg.h"

#include "qz/base64/base64.h"
#include "qz/crypto/jwk/pub_key_finger_output.h"
#include "qz/json/reader.h"

namespace qz::crypto::jwk {

void PubKeyMsg::WriteJson(json::Writer& w) const {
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

Result<PubKeyMsg> PubKeyMsg::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "PubKeyMsg"));
  PubKeyMsg m;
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
  // An unknown name is no error here: "RSA-OAEP-512" gives kNone, and the failure shows only when
  // the key is asked to encrypt.
  key.alg = RsaOaepAlgFromName(alg);
  key.kid = kid;
  return key;
}

Result<jwk::Fingerprint> PubKeyMsg::Fingerprint() const {
  QZ_ASSIGN_OR_RETURN(auto key, Key());
  // Absent key_ops and an empty list both arrive as an empty vector, so they give the same
  // fingerprint.
  return NewRSAFingerprint(key.e, key.n, key_ops.value_or(std::vector<std::string>{}));
}

std::string PubKeyMsg::ToJSON() const {
  auto fingerprint = Fingerprint();
  return json::Encode(pubKeyFingerOutput{*this, fingerprint ? fingerprint->legible : ""});
}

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

}  // namespace qz::crypto::jwk
