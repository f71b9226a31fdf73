#include "qz/crypto/jwk/jwk_message.h"

#include "qz/json/reader.h"

namespace qz::crypto::jwk {

void JwkMessage::WriteJson(json::Writer& w) const {
  w.BeginObject().Member("kid", kid).Member("enc", enc).Member("cty", cty);
  if (!iv.empty()) w.Member("iv", iv);
  w.Member("data", data).EndObject();
}

Result<JwkMessage> JwkMessage::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "JwkMessage"));
  JwkMessage m;
  QZ_RETURN_IF_ERROR(r.Read("kid", m.kid));
  QZ_RETURN_IF_ERROR(r.Read("enc", m.enc));
  QZ_RETURN_IF_ERROR(r.Read("cty", m.cty));
  QZ_RETURN_IF_ERROR(r.Read("iv", m.iv));
  QZ_RETURN_IF_ERROR(r.Read("data", m.data));
  return m;
}

Result<JwkMessage> InitJwkMessage(std::string_view json) { return json::Decode<JwkMessage>(json); }

Result<nlohmann::json> ToMapStringInterface(const JwkMessage& message) {
  return json::Parse(json::Encode(message));
}

}  // namespace qz::crypto::jwk
