#include "qz/client/account/groups.h"

#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"

namespace qz::client::account {

Result<protocol::Group> GetGroup(const log::QZLogger& logger, const session::QzSession& session,
                                 std::string_view groupUUID, protocol::GroupAttrs attrs) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request,
                      api::InitRequest(session, api::HttpMethod::kGet, url.Group(groupUUID, attrs), std::nullopt));
  return api::EncryptedRequest<protocol::Group>(logger, session, request);
}

}  // namespace qz::client::account
