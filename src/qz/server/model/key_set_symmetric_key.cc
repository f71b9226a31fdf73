/*
 * Extends the encrypted-message envelope with key derivation parameters, keeping both in one flat
 * JSON object.
 */
#include "qz/server/model/key_set_symmetric_key.h"

#include "qz/base64/base64.h"
#include "qz/json/reader.h"

namespace qz::server::model {

// A salt that fails to decode cannot be told apart from an empty one.
Bytes EncryptedSymmetricKey::Salt() const { return base64::RawURLDecode(P2S).value_or(Bytes()); }

Result<nlohmann::json> EncryptedSymmetricKey::ToMapStringInterface() const {
  return crypto::jwk::ToMapStringInterface(*this);
}

void EncryptedSymmetricKey::WriteJson(json::Writer& w) const {
  w.BeginObject().Member("kid", kid).Member("enc", enc).Member("cty", cty);
  if (!iv.empty()) w.Member("iv", iv);
  w.Member("data", data).Member("alg", Alg).Member("p2c", P2C).Member("p2s", P2S).EndObject();
}

Result<EncryptedSymmetricKey> EncryptedSymmetricKey::FromJson(const nlohmann::json& j) {
  EncryptedSymmetricKey key;
  // The cast assigns the base part alone, leaving the derived members at their defaults until they
  // are read from the same JSON below.
  QZ_ASSIGN_OR_RETURN(static_cast<crypto::jwk::JwkMessage&>(key), crypto::jwk::JwkMessage::FromJson(j));
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "EncryptedSymmetricKey"));
  QZ_RETURN_IF_ERROR(r.Read("alg", key.Alg));
  QZ_RETURN_IF_ERROR(r.Read("p2c", key.P2C));
  QZ_RETURN_IF_ERROR(r.Read("p2s", key.P2S));
  return key;
}

}  // namespace qz::server::model
