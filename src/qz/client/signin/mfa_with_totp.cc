/*
 * Wraps the code with the session ID, the client's description and the device model, and posts it
 * over the encrypted pre-session channel.
 */
#include "qz/client/signin/mfa_with_totp.h"

#include "qz/client/api/qz_url.h"
#include "qz/client/qz_client.h"
#include "qz/client/signin/signin_request.h"

namespace qz::client::signin {

Result<protocol::MFAVerifyResponse> MFAWithTOTP(const log::QZLogger&, std::string_view url,
                                                const protocol::GetAuthResponse& auth,
                                                std::string_view srpKey, const device::QzDevice& device,
                                                std::string_view code) {
  protocol::VerifyMFARequest input{protocol::TOTPRequest{std::string(code)}, auth.SessionID, client::New().Descriptor(),
                         device.ToModel()};
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(url));
  // The ID must be that of the lookup the SRP exchange ran under: it serves as session header and
  // as key ID of the encryption.
  return PostEncryptedSigninRequest<protocol::MFAVerifyResponse>(base.MFA(), auth.SessionID, srpKey,
                                                                 json::Encode(input));
}

}  // namespace qz::client::signin
