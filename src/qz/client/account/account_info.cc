/*
 * Fetches the account record with a session and searches the record that came back. Only
 * GetAccountInfo talks to the server; the other functions work on what it returned, so they can
 * find only the parts that were asked for in the attribute list.
 */
#include "qz/client/account/account_info.h"

#include "qz/client/account/users.h"
#include "qz/client/account/attr_names.h"
#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"

namespace qz::client::account {

std::string AccountAttrString(const std::vector<protocol::AccountAttr>& attrs) { return JoinedNames(attrs); }

Result<protocol::AccountInfo> GetAccountInfo(const log::QZLogger& logger, const session::QzSession& session,
                                             const std::vector<protocol::AccountAttr>& attrs) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, api::HttpMethod::kGet,
                                                     url.AccountInfo(AccountAttrString(attrs)), std::nullopt));
  return api::EncryptedRequest<protocol::AccountInfo>(logger, session, request);
}

Result<protocol::User> Me(const protocol::AccountInfo& account) {
  if (!account.Me) return Fail("The account information does not name the signed-in user.");
  return *account.Me;
}

// The result points into the account's own list, so the account must outlive it and the list must
// not change meanwhile. When several users match, the later ones go unnoticed; UnambiguousUser is
// the search that counts them.
const protocol::User* FindUser(const protocol::AccountInfo& account, std::string_view query) {
  for (const auto& user : account.Users)
    if (Match(user, query)) return &user;
  return nullptr;
}

// As with FindUser, the pointer is valid only as long as the account's list. NewGroup uses this to
// find the recovery group.
const protocol::Group* FindGroupByType(const protocol::AccountInfo& account, std::string_view type) {
  for (const auto& group : account.Groups)
    if (group.Type == type) return &group;
  return nullptr;
}

AccountType GetAccountType(const protocol::AccountInfo& account) {
  constexpr std::string_view kLetters[] = {"B", "F", "I", "U"};
  // The index is cast straight to the enumerator, so "I" at position 2 becomes kIndividual; the
  // table and the enum must keep the same order.
  for (size_t i = 0; i < std::size(kLetters); ++i)
    if (account.Type == kLetters[i]) return static_cast<AccountType>(i);
  return AccountType::kUnknown;
}

}  // namespace qz::client::account
