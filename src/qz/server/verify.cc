/*
 * Sends the verification request of sign-in: it gathers the session ID, the client hash and the
 * client and device descriptions, and posts them as encrypted JSON. The parsed reply is returned
 * as it came, so comparing its hash with auth.ServerVerifyHash() is left to the caller.
 */
#include "qz/server/verify.h"

#include "qz/server/client/qz_client.h"
#include "qz/server/signin_request.h"
#include "qz/server/url/qz_url.h"

namespace qz::server {

void Input::WriteJson(json::Writer& w) const {
  w.BeginObject()
      .Member("sessionID", SessionID)
      .Member("clientVerifyHash", ClientVerifyHash)
      .Member("client", Client)
      .Member("device", Device)
      .EndObject();
}

Result<response::VerifyAuthResponse> Verify(const log::QZLogger&, std::string_view url,
                                            const response::GetAuthResponse& auth,
                                            std::string_view srpKey, const device::QzDevice& device) {
  // The values follow the declaration order of Input. Its first three members are strings, so a
  // swapped pair would still compile.
  Input input{auth.SessionID, auth.ClientVerifyHash(), client::New().Descriptor(), device.ToModel()};
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(url));
  return PostEncryptedSigninRequest<response::VerifyAuthResponse>(base.Verify(), auth.SessionID, srpKey,
                                                                  json::Encode(input));
}

}  // namespace qz::server
