/*
 * Words the errors for a query that matches several users, vaults or groups, each with advice on
 * how to be specific.
 */
#include "qz/client/account/unambiguous.h"

namespace qz::client::account {
namespace {

// For example, 2 users matching Ann give "2 users found with query Ann, please use a UUID or
// e-mail to specify the user".
std::string found(size_t count, std::string_view what, std::string_view query, std::string_view advice) {
  return std::to_string(count) + " " + std::string(what) + " found with query " + std::string(query) +
         ", please use " + std::string(advice);
}

}  // namespace

std::string AmbiguousUsers(size_t count, std::string_view query) {
  return found(count, "users", query, "a UUID or e-mail to specify the user");
}

std::string AmbiguousVaults(size_t count, std::string_view query) {
  return found(count, "vaults", query, "a UUID to specify the vault");
}

std::string AmbiguousGroups(size_t count, std::string_view query) {
  return found(count, "groups", query, "a UUID to specify the group");
}

}  // namespace qz::client::account
