/*
 * Reads the decrypted JSON of the sign-in steps after the SRP exchange into plain structs. Each
 * FromJson wraps the value in an ObjectReader, then reads field by field, and the first error
 * returns at once, so a caller never gets a half-filled message. Whether the values are right is
 * left to the caller.
 */
#include "qzd/api/signin_messages.h"

#include "qz/json/reader.h"

namespace qz::qzd::api {
namespace {

struct TotpCode {
  std::string Code;

  static Result<TotpCode> FromJson(const nlohmann::json& j) {
    QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "TOTPRequest"));
    TotpCode out;
    QZ_RETURN_IF_ERROR(r.Read("code", out.Code));
    return out;
  }
};

}  // namespace

Result<VerifyRequest> VerifyRequest::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "Input"));
  VerifyRequest out;
  QZ_RETURN_IF_ERROR(r.Read("sessionID", out.SessionID));
  QZ_RETURN_IF_ERROR(r.Read("clientVerifyHash", out.ClientVerifyHash));
  QZ_RETURN_IF_ERROR(r.Read("client", out.Client));
  QZ_RETURN_IF_ERROR(r.Read("device", out.Device));
  return out;
}

Result<TotpMfaRequest> TotpMfaRequest::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "VerifyMFARequest"));
  TotpMfaRequest out;
  // The nested object is flattened into Code. Without "totp" Code stays disengaged, which a caller
  // can tell apart from a code that is present but empty.
  std::optional<TotpCode> totp;
  QZ_RETURN_IF_ERROR(r.Read("totp", totp));
  if (totp) out.Code = totp->Code;
  QZ_RETURN_IF_ERROR(r.Read("sessionID", out.SessionID));
  return out;
}

Result<DuoPushRequest> DuoPushRequest::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "DuoNativeRequest"));
  // No session ID is read here, unlike in the other requests, so the caller must know the session
  // already.
  DuoPushRequest out;
  QZ_RETURN_IF_ERROR(r.Read("deviceID", out.DeviceID));
  QZ_RETURN_IF_ERROR(r.Read("method", out.Method));
  return out;
}

Result<DuoCheckRequest> DuoCheckRequest::FromJson(const nlohmann::json& j) {
  QZ_ASSIGN_OR_RETURN(auto r, json::ObjectReader::Of(j, "VerifyDuoNativeRequest"));
  DuoCheckRequest out;
  QZ_RETURN_IF_ERROR(r.Read("sessionID", out.SessionID));
  QZ_RETURN_IF_ERROR(r.Read("txid", out.TxID));
  return out;
}

}  // namespace qz::qzd::api
