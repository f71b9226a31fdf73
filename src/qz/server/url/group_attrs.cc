/*
 * Gives the query text for a group attribute, which QzURL::Group places after "?attrs=".
 */
#include "qz/server/url/group_attrs.h"

namespace qz::server::url {

std::string String(GroupAttrs attrs) {
  switch (attrs) {
    case GroupAttrs::kPubKey: return "pubkey";
    case GroupAttrs::kMemberships: return "memberships";
    case GroupAttrs::kVaultAccess: return "vault-access";
  }
  // Reached by a value that matches no case.
  return "";
}

}  // namespace qz::server::url
