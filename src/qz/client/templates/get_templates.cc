/*
 * Builds the templates address from the session's stored URL, wraps it in a request without a body
 * and passes that to the encrypted exchange; a failure in either of the first two steps returns
 * before the exchange begins.
 */
#include "qz/client/templates/get_templates.h"

#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/client/api/request.h"

namespace qz::client::templates {

Result<protocol::Templates> GetTemplates(const log::QZLogger& logger, const session::QzSession& session) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request,
                      api::InitRequest(session, transport::HttpMethod::kGet, url.Templates(0), std::nullopt));
  return api::EncryptedRequest<protocol::Templates>(logger, session, request);
}

}  // namespace qz::client::templates
