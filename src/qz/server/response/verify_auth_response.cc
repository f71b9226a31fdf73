/*
 * Turns the verification reply and its nested second-factor parts from JSON into structs. Each
 * parser opens its value as an object, reads the fields in turn and returns the first error in
 * place of a partial result. The nested parts are optionals whose presence, not their Enabled
 * flag, decides what RequiresMFA and the Supports methods answer.
 */
#include "qz/server/response/verify_auth_response.h"

#include "qz/json/reader.h"

namespace qz::server::response {

Result<DSecretResponse> DSecretResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "DSecretResponse"));
  DSecretResponse out;
  QZ_RETURN_IF_ERROR(r.Read("enabled", out.Enabled));
  return out;
}

Result<TOTPResponse> TOTPResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "TOTPResponse"));
  TOTPResponse out;
  QZ_RETURN_IF_ERROR(r.Read("enabled", out.Enabled));
  QZ_RETURN_IF_ERROR(r.Read("digits", out.Digits));
  return out;
}

Result<MFAResponse> MFAResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "MFAResponse"));
  MFAResponse out;
  QZ_RETURN_IF_ERROR(r.Read("dsecret", out.DSecret));
  QZ_RETURN_IF_ERROR(r.Read("totp", out.TOTP));
  QZ_RETURN_IF_ERROR(r.Read("duo", out.Duo));
  return out;
}

Result<VerifyAuthResponse> VerifyAuthResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "VerifyAuthResponse"));
  VerifyAuthResponse out;
  QZ_RETURN_IF_ERROR(r.Read("notifier", out.Notifier));
  QZ_RETURN_IF_ERROR(r.Read("accountUuid", out.AccountUUID));
  QZ_RETURN_IF_ERROR(r.Read("userUuid", out.UserUUID));
  // When this stays empty, both Supports methods are false too, since they test MFA before its
  // members.
  QZ_RETURN_IF_ERROR(r.Read("mfa", out.MFA));
  // Stored as received; it is not compared here with GetAuthResponse::ServerVerifyHash.
  QZ_RETURN_IF_ERROR(r.Read("serverVerifyHash", out.ServerVerifyHash));
  return out;
}

Result<MFAVerifyResponse> MFAVerifyResponse::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "MFAVerifyResponse"));
  MFAVerifyResponse out;
  // A plain string here, while "dsecret" in MFAResponse is an object.
  QZ_RETURN_IF_ERROR(r.Read("dsecret", out.DSecret));
  return out;
}

}  // namespace qz::server::response
