#include "qz/client/account/people_query.h"

#include <string>

#include "qz/client/account/account_info.h"
#include "qz/client/account/unambiguous.h"
#include "qz/client/account/users.h"

namespace qz::client::account {

Result<protocol::User> UserToChange(const log::QZLogger& logger, const session::QzSession& session,
                                    std::string_view query) {
  QZ_ASSIGN_OR_RETURN(auto account, GetAccountInfo(logger, session, {protocol::AccountAttr::kUsers}));
  QZ_ASSIGN_OR_RETURN(const protocol::User* user,
                      SelectUnambiguous(
                          account.Users, query, [](const protocol::User& u) { return u.UUID; },
                          [](const protocol::User& u, std::string_view q) { return Match(u, q); }, AmbiguousUsers));
  if (!user) return Fail("User " + std::string(query) + " not found.");
  return *user;
}

Result<protocol::Group> GroupToDelete(const log::QZLogger& logger, const session::QzSession& session,
                                      std::string_view query) {
  QZ_ASSIGN_OR_RETURN(auto account, GetAccountInfo(logger, session, {protocol::AccountAttr::kGroups}));
  QZ_ASSIGN_OR_RETURN(const protocol::Group* group,
                      SelectUnambiguous(
                          account.Groups, query, [](const protocol::Group& g) { return g.UUID; },
                          [](const protocol::Group& g, std::string_view q) { return g.Name == q; }, AmbiguousGroups));
  if (!group) return Fail("Group '" + std::string(query) + "' not found.");
  return *group;
}

}  // namespace qz::client::account
