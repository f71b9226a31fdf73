/*
 * Maps attributes to text in a switch without a default, so compilers can flag a missing case.
 */
#include "qz/client/api/group_attrs.h"

namespace qz::client::api {

std::string String(GroupAttrs attrs) {
  switch (attrs) {
    case GroupAttrs::kPubKey: return "pubkey";
    case GroupAttrs::kMemberships: return "memberships";
    case GroupAttrs::kVaultAccess: return "vault-access";
  }
  return "";
}

}  // namespace qz::client::api
