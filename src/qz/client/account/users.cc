/*
 * Fetches users, changes their state on the server, and answers questions about a user record
 * already in hand. The three state changes share one helper and differ only in HTTP method and
 * address. The checks at the end read lists in the record and make no request, so a list that was
 * not fetched looks the same as an empty one.
 */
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

Result<std::optional<std::vector<protocol::PartialUser>>> GetUsers(const log::QZLogger& logger,
                                                                   const session::QzSession& session,
                                                                   std::string_view state, std::string_view type,
                                                                   std::string_view email) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request,
                      api::InitRequest(session, api::HttpMethod::kGet, url.Users(state, type, email), std::nullopt));
  // The optional in the reply type keeps a reply without a list distinct from an empty list, and
  // callers must test it before use.
  return api::EncryptedRequest<std::optional<std::vector<protocol::PartialUser>>>(logger, session, request);
}

namespace {

// A request without a body whose reply is not read.
Status send(const log::QZLogger& logger, const session::QzSession& session, api::HttpMethod method,
            std::string (api::QzURL::*endpoint)(std::string_view) const, std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  // The endpoint is a pointer to a QzURL member function, called on the address just built from
  // the session; an endpoint fits here only if it takes a single string_view and returns a string.
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, method, (url.*endpoint)(uuid), std::nullopt));
  return api::EncryptedRequest(logger, session, request);
}

}  // namespace

Status SuspendUser(const log::QZLogger& logger, const session::QzSession& session, const protocol::User& user) {
  // The address alone says what is to happen, since the PUT carries no body; ReactivateUser
  // differs only in its endpoint.
  return send(logger, session, api::HttpMethod::kPut, &api::QzURL::Suspend, user.UUID);
}

Status ReactivateUser(const log::QZLogger& logger, const session::QzSession& session, const protocol::User& user) {
  return send(logger, session, api::HttpMethod::kPut, &api::QzURL::Reactivate, user.UUID);
}

Status DeleteUser(const log::QZLogger& logger, const session::QzSession& session, const protocol::User& user) {
  return send(logger, session, api::HttpMethod::kDelete, &api::QzURL::Person, user.UUID);
}

// UUID and e-mail must match exactly, including case, while the full name is compared under case
// folding. For Ann Lee, "ann lee" matches but "Ann" alone does not, because the name is compared
// as a whole with one space between its parts.
bool Match(const protocol::User& user, std::string_view query) {
  return query == user.UUID || query == user.Email ||
         unicode::EqualFold(query, user.FirstName + " " + user.LastName);
}

Result<crypto::jwk::PubKey> PublicKeyOf(const protocol::User& user) {
  // Both the exponent and the modulus are needed for an RSA key, so a record with only one of them
  // counts as having no key.
  if (user.PubKey.e.empty() || user.PubKey.n.empty()) return Fail("User " + user.Email + " has no public key.");
  return user.PubKey.Key();
}

// Any membership entry for the group counts, whatever its role or state.
bool BelongsToGroup(const protocol::User& user, std::string_view groupUUID) {
  for (const auto& m : user.Memberships)
    if (m.GroupUUID == groupUUID) return true;
  return false;
}

// The grant and revoke calls both rely on this answer, so the user must have been fetched with its
// vault access entries. It tells only that an entry exists, not which permissions it gives.
bool HasAccessToVault(const protocol::User& user, std::string_view vaultUUID) {
  for (const auto& a : user.VaultAccess)
    if (a.VaultUUID == vaultUUID) return true;
  return false;
}

}  // namespace qz::client::account
