/*
 * Tells the server to end a session, with a request built from and sent under that session; the
 * object itself is const here, so dropping it is the caller's part.
 */
#include "qz/client/signin/signout.h"

#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/client/api/request.h"

namespace qz::client::signin {

Status Signout(const log::QZLogger& logger, const session::QzSession& session) {
  QZ_ASSIGN_OR_RETURN(api::QzURL base, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(api::Request request,
                      api::InitRequest(session, transport::HttpMethod::kPut, base.Signout(), std::nullopt));
  return api::EncryptedRequest(logger, session, request);
}

}  // namespace qz::client::signin
