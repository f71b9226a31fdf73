/*
 * Stores the last-used time beside the envelope's members in one flat JSON object, so it can be
 * read without decrypting the data.
 */
#include "qz/server/model/session_enc_data.h"

#include "qz/json/reader.h"
#include "qz/server/model/session_time.h"

namespace qz::server::model {

void EncSessionData::WriteJson(json::Writer& w) const {
  w.BeginObject().Member("kid", kid).Member("enc", enc).Member("cty", cty);
  if (!iv.empty()) w.Member("iv", iv);
  w.Member("data", data).Member("accessed", Accessed.FormatRFC3339()).EndObject();
}

Result<EncSessionData> EncSessionData::FromJson(const nlohmann::json& j) {
  EncSessionData out;
  // Fills only the envelope part; "accessed" is then read from the same object.
  QZ_ASSIGN_OR_RETURN(static_cast<crypto::jwk::JwkMessage&>(out), crypto::jwk::JwkMessage::FromJson(j));
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "EncSessionData"));
  QZ_RETURN_IF_ERROR(ReadTimeMember(r, "EncSessionData", "accessed", out.Accessed));
  return out;
}

}  // namespace qz::server::model
