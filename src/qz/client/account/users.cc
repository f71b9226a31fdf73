#include "qz/client/account/users.h"

#include "qz/client/account/attr_names.h"
#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/unicode/case_folding.h"

namespace qz::client::account {

std::string UserAttrString(const std::vector<protocol::UserAttr>& attrs) { return JoinedNames(attrs); }

Result<protocol::User> GetUser(const log::QZLogger& logger, const session::QzSession& session,
                               std::string_view userUUID, const std::vector<protocol::UserAttr>& attrs) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, api::HttpMethod::kGet,
                                                     url.User(userUUID, UserAttrString(attrs)), std::nullopt));
  return api::EncryptedRequest<protocol::User>(logger, session, request);
}

bool Match(const protocol::User& user, std::string_view query) {
  return query == user.UUID || query == user.Email ||
         unicode::EqualFold(query, user.FirstName + " " + user.LastName);
}

bool BelongsToGroup(const protocol::User& user, std::string_view groupUUID) {
  for (const auto& m : user.Memberships)
    if (m.GroupUUID == groupUUID) return true;
  return false;
}

bool HasAccessToVault(const protocol::User& user, std::string_view vaultUUID) {
  for (const auto& a : user.VaultAccess)
    if (a.VaultUUID == vaultUUID) return true;
  return false;
}

}  // namespace qz::client::account
