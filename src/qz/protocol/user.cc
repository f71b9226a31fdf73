/*
 * Maps user attributes to their names and back; the switch is the single table of names, and the
 * reverse lookup searches through it.
 */
#include "qz/protocol/user.h"

namespace qz::protocol {

std::string_view Name(UserAttr attr) {
  switch (attr) {
    case UserAttr::kPubKey: return "pubkey";
    case UserAttr::kGroups: return "groups";
    case UserAttr::kVaultAccess: return "vault-access";
    case UserAttr::kDevices: return "devices";
    case UserAttr::kActivities: return "activities";
  }
  return "";
}

std::optional<UserAttr> UserAttrNamed(std::string_view name) {
  // An attribute missing from this list is never found by its name.
  for (UserAttr a : {UserAttr::kPubKey, UserAttr::kGroups, UserAttr::kVaultAccess, UserAttr::kDevices,
                     UserAttr::kActivities})
    if (Name(a) == name) return a;
  return std::nullopt;
}

}  // namespace qz::protocol
