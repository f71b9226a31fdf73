/*
 * Takes the server URL from the session itself, so a session with a bad URL fails before a request
 * is built. The session object is left unchanged, even on success.
 */
#include "qz/server/action/signout.h"

#include "qz/server/action/encrypted_request.h"
#include "qz/server/url/qz_url.h"
#include "qz/transport/request.h"

namespace qz::server::action {

Status Signout(const log::QZLogger& logger, const model::QzSession& session) {
  QZ_ASSIGN_OR_RETURN(url::QzURL base, url::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(transport::Request request,
                      transport::InitRequest(session, transport::HttpMethod::kPut, base.Signout(), std::nullopt));
  return EncryptedRequest(logger, session, request);
}

}  // namespace qz::server::action
