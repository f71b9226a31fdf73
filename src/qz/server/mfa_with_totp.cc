/*
 * Gathers the one-time password, the session ID from the earlier auth reply and the client and
 * device descriptions into one JSON body, which is posted encrypted under the SRP key.
 */
#include "qz/server/mfa_with_totp.h"

#include "qz/server/client/qz_client.h"
#include "qz/server/signin_request.h"
#include "qz/server/url/qz_url.h"

namespace qz::server {

void TOTPRequest::WriteJson(json::Writer& w) const { w.BeginObject().Member("code", Code).EndObject(); }

void VerifyMFARequest::WriteJson(json::Writer& w) const {
  w.BeginObject();
  if (TOTP) w.Member("totp", *TOTP);
  w.Member("sessionID", SessionID).Member("client", Client).Member("device", Device).EndObject();
}

Result<response::MFAVerifyResponse> MFAWithTOTP(const log::QZLogger&, std::string_view url,
                                                const response::GetAuthResponse& auth,
                                                std::string_view srpKey, const device::QzDevice& device,
                                                std::string_view code) {
  // Filled in the struct's member order. SessionID and Client are both strings, so swapping them
  // would still compile.
  VerifyMFARequest input{TOTPRequest{std::string(code)}, auth.SessionID, client::New().Descriptor(),
                         device.ToModel()};
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(url));
  // The session ID is passed separately here as well as inside the JSON.
  return PostEncryptedSigninRequest<response::MFAVerifyResponse>(base.MFA(), auth.SessionID, srpKey,
                                                                 json::Encode(input));
}

}  // namespace qz::server
