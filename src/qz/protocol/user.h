// A user of an account, the shorter entry of the user list, and the
// attributes that a request for a user can ask for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/json/record.h"
#include "qz/json/time.h"
#include "qz/protocol/group.h"
#include "qz/protocol/vault.h"

namespace qz::protocol {

// User states: active, and suspended (cannot sign in).
inline constexpr char kUserStateActive[] = "A";
inline constexpr char kUserStateSuspended[] = "S";

struct User {
  std::string UUID;
  json::Time CreatedAt;
  json::Time UpdatedAt;
  json::Time LastAuthAt;
  std::string Email;
  std::string FirstName;
  std::string LastName;
  uint32_t AttrVersion = 0;
  uint32_t KeysetVersion = 0;
  std::string State;
  std::string Type;
  std::string Avatar;
  std::string Language;
  std::string AccountKeyFormat;
  std::string AccountKeyUUID;
  crypto::jwk::PubKeyMsg PubKey;  // filled when asked for; written always
  std::vector<protocol::VaultAccess> VaultAccess;
  std::vector<GroupMembership> Memberships;

  static constexpr auto kJSON = json::Record<User>(
      "User",
      json::Member("uuid", &User::UUID),
      json::Member("createdAt", &User::CreatedAt),
      json::Member("updatedAt", &User::UpdatedAt),
      json::Member("lastAuthAt", &User::LastAuthAt),
      json::Member("email", &User::Email),
      json::Member("firstName", &User::FirstName),
      json::Member("lastName", &User::LastName),
      json::Member("attrVersion", &User::AttrVersion),
      json::Member("keysetVersion", &User::KeysetVersion),
      json::Member("state", &User::State),
      json::Member("type", &User::Type),
      json::Member("avatar", &User::Avatar),
      json::Member("language", &User::Language),
      json::Member("accountKeyFormat", &User::AccountKeyFormat),
      json::Member("accountKeyUuid", &User::AccountKeyUUID),
      json::Member("pubKey", &User::PubKey),
      json::Member("vaultAccess", &User::VaultAccess, json::kOmitEmpty),
      json::Member("memberships", &User::Memberships, json::kOmitEmpty));
};

// One entry of the user list.
struct PartialUser {
  std::string UUID;
  std::string FirstName;
  std::string LastName;
  std::string Email;
  std::string Avatar;

  static constexpr auto kJSON = json::Record<PartialUser>(
      "PartialUser",
      json::Member("uuid", &PartialUser::UUID),
      json::Member("firstName", &PartialUser::FirstName),
      json::Member("lastName", &PartialUser::LastName),
      json::Member("email", &PartialUser::Email),
      json::Member("avatar", &PartialUser::Avatar));
};

// What a request for one user asks for besides the user itself.
enum class UserAttr {
  kPubKey = 0,
  kGroups = 1,
  kVaultAccess = 2,
  kDevices = 3,
  kActivities = 4,
};

// "pubkey", "groups", "vault-access", "devices", "activities"; empty for
// any other value.
std::string_view Name(UserAttr attr);
// The attribute of a name; none for an unknown name.
std::optional<UserAttr> UserAttrNamed(std::string_view name);

}  // namespace qz::protocol
