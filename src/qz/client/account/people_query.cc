/*
 * Turns a query typed for a command into one user or group, and refuses to choose when several
 * match. The first two functions search a given list and return a pointer into it; the other two
 * fetch the account first and return a copy.
 */
#include "qz/client/account/people_query.h"

#include <string>

#include "qz/client/account/account_info.h"
#include "qz/client/account/unambiguous.h"
#include "qz/client/account/users.h"
#include "qz/unicode/case_folding.h"

namespace qz::client::account {

Result<const protocol::User*> UnambiguousUser(const std::vector<protocol::User>& users, std::string_view query) {
  return SelectUnambiguous(
      users, query, [](const protocol::User& u) -> const std::string& { return u.UUID; },
      [](const protocol::User& u, std::string_view q) { return Match(u, q); }, AmbiguousUsers);
}

// Names are compared without regard to case, so groups "Ops" and "ops" both match the query "ops"
// and the call fails as ambiguous.
Result<const protocol::Group*> UnambiguousGroup(const std::vector<protocol::Group>& groups, std::string_view query) {
  return SelectUnambiguous(
      groups, query, [](const protocol::Group& g) -> const std::string& { return g.UUID; },
      [](const protocol::Group& g, std::string_view q) { return unicode::EqualFold(g.Name, q); }, AmbiguousGroups);
}

Result<protocol::User> UserToChange(const log::QZLogger& logger, const session::QzSession& session,
                                    std::string_view query) {
  QZ_ASSIGN_OR_RETURN(auto account, GetAccountInfo(logger, session, {protocol::AccountAttr::kUsers}));
  QZ_ASSIGN_OR_RETURN(const protocol::User* user, UnambiguousUser(account.Users, query));
  if (!user) return Fail("User " + std::string(query) + " not found.");
  // The pointer leads into the account fetched above, which ends with this function, so the user
  // is returned as a copy.
  return *user;
}

Result<protocol::Group> GroupToDelete(const log::QZLogger& logger, const session::QzSession& session,
                                      std::string_view query) {
  QZ_ASSIGN_OR_RETURN(auto account, GetAccountInfo(logger, session, {protocol::AccountAttr::kGroups}));
  // Deletion compares names exactly, unlike UnambiguousGroup: with groups "Ops" and "ops", the
  // query "ops" names only the second.
  QZ_ASSIGN_OR_RETURN(const protocol::Group* group,
                      SelectUnambiguous(
                          account.Groups, query, [](const protocol::Group& g) { return g.UUID; },
                          [](const protocol::Group& g, std::string_view q) { return g.Name == q; }, AmbiguousGroups));
  if (!group) return Fail("Group '" + std::string(query) + "' not found.");
  return *group;
}

}  // namespace qz::client::account
