/*
 * Converts a session's plain form to and from JSON and rebuilds a QzSession from it. Both keys
 * stay base64url text until ToQzSession decodes them.
 */
#include "qz/server/model/session_file.h"

#include "qz/base64/base64.h"
#include "qz/json/reader.h"
#include "qz/server/model/session.h"
#include "qz/server/model/session_time.h"

namespace qz::server::model {

void SessionFile::WriteJson(json::Writer& w) const {
  w.BeginObject()
      .Member("rawUrl", RawURL)
      .Member("uuid", UUID)
      .Member("encodedKey", EncodedKey)
      .Member("encodedMuk", EncodedMUK)
      .Member("timeCreated", TimeCreated.FormatRFC3339())
      .Member("initialRequestId", InitialRequestID)
      .EndObject();
}

// The keys are read as plain strings and not decoded here, so a malformed key passes this step and
// fails only in ToQzSession.
Result<SessionFile> SessionFile::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "SessionFile"));
  SessionFile f;
  QZ_RETURN_IF_ERROR(r.Read("rawUrl", f.RawURL));
  QZ_RETURN_IF_ERROR(r.Read("uuid", f.UUID));
  QZ_RETURN_IF_ERROR(r.Read("encodedKey", f.EncodedKey));
  QZ_RETURN_IF_ERROR(r.Read("encodedMuk", f.EncodedMUK));
  // The record and member names are passed along so that a time that does not parse is reported
  // with its place.
  QZ_RETURN_IF_ERROR(ReadTimeMember(r, "SessionFile", "timeCreated", f.TimeCreated));
  QZ_RETURN_IF_ERROR(r.Read("initialRequestId", f.InitialRequestID));
  return f;
}

Result<QzSession> SessionFile::ToQzSession() const {
  QZ_ASSIGN_OR_RETURN(Bytes rawKey, base64::RawURLDecode(EncodedKey));
  QZ_ASSIGN_OR_RETURN(Bytes muk, base64::RawURLDecode(EncodedMUK));
  // The decoded keys are moved into the session, while the other values come from this record,
  // which stays unchanged.
  return QzSession(RawURL, UUID, std::move(rawKey), std::move(muk), TimeCreated, InitialRequestID);
}

}  // namespace qz::server::model
