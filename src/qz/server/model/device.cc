/*
 * Writes a device record as JSON and reads it back. The two directions share nothing but the
 * member names, so a name changed in one must be changed in the other.
 */
#include "qz/server/model/device.h"

#include "qz/json/reader.h"

namespace qz::server::model {

void Device::WriteJson(json::Writer& w) const {
  w.BeginObject();
  w.Member("uuid", UUID);
  w.Member("clientName", ClientName);
  w.Member("clientVersion", ClientVersion);
  w.Member("name", Name);
  w.Member("model", Model);
  w.Member("osName", OsName);
  w.Member("osVersion", OsVersion);
  // The members above are written even when empty; only this one is dropped.
  if (!UserAgent.empty()) w.Member("userAgent", UserAgent);
  w.EndObject();
}

Result<Device> Device::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "Device"));
  Device d;
  // The first member that fails to read ends the call, so no partly filled record is returned.
  QZ_RETURN_IF_ERROR(r.Read("uuid", d.UUID));
  QZ_RETURN_IF_ERROR(r.Read("clientName", d.ClientName));
  QZ_RETURN_IF_ERROR(r.Read("clientVersion", d.ClientVersion));
  QZ_RETURN_IF_ERROR(r.Read("name", d.Name));
  QZ_RETURN_IF_ERROR(r.Read("model", d.Model));
  QZ_RETURN_IF_ERROR(r.Read("osName", d.OsName));
  QZ_RETURN_IF_ERROR(r.Read("osVersion", d.OsVersion));
  QZ_RETURN_IF_ERROR(r.Read("userAgent", d.UserAgent));
  return d;
}

}  // namespace qz::server::model
