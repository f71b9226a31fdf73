// The group attributes that the group endpoint can be asked for.
#pragma once

#include <string>

namespace qz::client::api {

enum class GroupAttrs {
  kPubKey = 0,
  kMemberships = 1,
  kVaultAccess = 2,
};

// "pubkey", "memberships", "vault-access"; empty for any other value.
std::string String(GroupAttrs attrs);

}  // namespace qz::client::api
