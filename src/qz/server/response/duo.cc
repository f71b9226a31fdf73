/*
 * Reads the Duo replies from JSON. The offer is nested: a DuoResponse may hold a DuoPreauth, which
 * holds a DuoPreauthResponse with its list of devices. The other two replies are flat and belong
 * to the later request and polling steps. Each reader returns its first error and no partial
 * record.
 */
#include "qz/server/response/duo.h"

#include "qz/json/reader.h"

namespace qz::server::response {

Result<DuoDevice> DuoDevice::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "DuoDevice"));
  DuoDevice out;
  QZ_RETURN_IF_ERROR(r.Read("device", out.Device));
  QZ_RETURN_IF_ERROR(r.Read("type", out.Type));
  QZ_RETURN_IF_ERROR(r.Read("name", out.Name));
  QZ_RETURN_IF_ERROR(r.Read("number", out.Number));
  QZ_RETURN_IF_ERROR(r.Read("capabilities", out.Capabilities));
  return out;
}

// The struct has a string member named Result, which hides the template inside the class. Its
// declaration therefore says qz::Result, and the definition matches.
qz::Result<DuoPreauthResponse> DuoPreauthResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "DuoPreauthResponse"));
  DuoPreauthResponse out;
  QZ_RETURN_IF_ERROR(r.Read("result", out.Result));
  QZ_RETURN_IF_ERROR(r.Read("statusMessage", out.StatusMessage));
  QZ_RETURN_IF_ERROR(r.Read("enrollPortalURL", out.EnrollPortalURL));
  // A list that fails to read fails the whole reply.
  QZ_RETURN_IF_ERROR(r.Read("devices", out.Devices));
  return out;
}

Result<DuoPreauth> DuoPreauth::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "DuoPreauth"));
  DuoPreauth out;
  QZ_RETURN_IF_ERROR(r.Read("stat", out.Stat));
  QZ_RETURN_IF_ERROR(r.Read("code", out.Code));
  QZ_RETURN_IF_ERROR(r.Read("message", out.Message));
  QZ_RETURN_IF_ERROR(r.Read("messageDetail", out.MessageDetail));
  // This member is held by value, so without a value from the server it would look like a response
  // with empty text and no devices.
  QZ_RETURN_IF_ERROR(r.Read("response", out.Response));
  return out;
}

Result<DuoResponse> DuoResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "DuoResponse"));
  DuoResponse out;
  QZ_RETURN_IF_ERROR(r.Read("enabled", out.Enabled));
  QZ_RETURN_IF_ERROR(r.Read("host", out.Host));
  QZ_RETURN_IF_ERROR(r.Read("sigRequest", out.SigRequest));
  // Preauth is optional and starts empty, so callers must test it before use.
  QZ_RETURN_IF_ERROR(r.Read("preauth", out.Preauth));
  return out;
}

Result<DuoNativeResponse> DuoNativeResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "DuoNativeResponse"));
  DuoNativeResponse out;
  QZ_RETURN_IF_ERROR(r.Read("txid", out.TxID));
  return out;
}

Result<VerifyDuoNativeResponse> VerifyDuoNativeResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "VerifyDuoNativeResponse"));
  VerifyDuoNativeResponse out;
  // The status is kept as text and not checked here; acting on "allow" is left to the caller.
  QZ_RETURN_IF_ERROR(r.Read("status", out.Status));
  QZ_RETURN_IF_ERROR(r.Read("message", out.Message));
  return out;
}

}  // namespace qz::server::response
