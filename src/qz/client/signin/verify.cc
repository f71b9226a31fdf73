/*
 * Sends the client's hash to the server under the SRP key and hands back the server's answer
 * unjudged.
 */
#include "qz/client/signin/verify.h"

#include "qz/client/api/qz_url.h"
#include "qz/client/qz_client.h"
#include "qz/client/signin/signin_request.h"

namespace qz::client::signin {

Result<protocol::VerifyAuthResponse> Verify(const log::QZLogger&, std::string_view url,
                                            const protocol::GetAuthResponse& auth,
                                            std::string_view srpKey, const device::QzDevice& device) {
  protocol::VerifyRequest input{auth.SessionID, auth.ClientVerifyHash(), client::New().Descriptor(), device.ToModel()};
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(url));
  // A successful result means the reply could be decrypted and read; SigninWithCredentials still
  // has to compare its hash with the expected one.
  return PostEncryptedSigninRequest<protocol::VerifyAuthResponse>(base.Verify(), auth.SessionID, srpKey,
                                                                  json::Encode(input));
}

}  // namespace qz::client::signin
