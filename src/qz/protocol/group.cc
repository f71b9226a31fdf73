/*
 * Turns group attributes into request names and back; the reverse lookup tries each listed
 * attribute's name, so a new attribute needs a case and a place in that list.
 */
#include "qz/protocol/group.h"

namespace qz::protocol {

std::string_view Name(GroupAttrs attrs) {
  switch (attrs) {
    case GroupAttrs::kPubKey: return "pubkey";
    case GroupAttrs::kMemberships: return "memberships";
    case GroupAttrs::kVaultAccess: return "vault-access";
  }
  return "";
}

std::optional<GroupAttrs> GroupAttrsNamed(std::string_view name) {
  for (GroupAttrs a : {GroupAttrs::kPubKey, GroupAttrs::kMemberships, GroupAttrs::kVaultAccess})
    if (Name(a) == name) return a;
  return std::nullopt;
}

}  // namespace qz::protocol
