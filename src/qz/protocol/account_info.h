// The account record: the account's own attributes and, as a request asks,
// its users, its groups, the signed-in user and its vaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/json/record.h"
#include "qz/protocol/group.h"
#include "qz/protocol/user.h"
#include "qz/protocol/vault.h"

namespace qz::protocol {

struct AccountInfo {
  std::string UUID;
  std::string Type;       // the account type letter
  std::string State;
  std::string CreatedAt;  // the server's text, not read as a time
  std::string AccountName;
  int64_t AttrVersion = 0;
  int64_t UserVersion = 0;
  std::string Language;
  std::string Avatar;
  std::string BaseAvatarURL;
  std::string BaseAttachmentURL;
  std::vector<Group> Groups;
  std::vector<User> Users;
  std::optional<User> Me;
  std::vector<Vault> Vaults;

  static constexpr auto kJson = json::Record<AccountInfo>(
      "AccountInfo",
      json::Member("uuid", &AccountInfo::UUID),
      json::Member("type", &AccountInfo::Type),
      json::Member("state", &AccountInfo::State),
      json::Member("createdAt", &AccountInfo::CreatedAt),
      json::Member("name", &AccountInfo::AccountName),
      json::Member("attrVersion", &AccountInfo::AttrVersion),
      json::Member("userVersion", &AccountInfo::UserVersion),
      json::Member("language", &AccountInfo::Language),
      json::Member("avatar", &AccountInfo::Avatar),
      json::Member("baseAvatarURL", &AccountInfo::BaseAvatarURL),
      json::Member("baseAttachmentURL", &AccountInfo::BaseAttachmentURL),
      json::Member("groups", &AccountInfo::Groups, json::kOmitEmpty),
      json::Member("users", &AccountInfo::Users, json::kOmitEmpty),
      json::Member("me", &AccountInfo::Me, json::kOmitEmpty),
      json::Member("vaults", &AccountInfo::Vaults, json::kOmitEmpty));
};

// The parts of the account record that a request can ask for.
enum class AccountAttr {
  kMe = 0,
  kUsers = 1,
  kGroups = 2,
  kVaults = 3,
  kTier = 4,
  kUserFlags = 5,
  kInvite = 6,
  kBilling = 7,
  kSettings = 8,
};

// "me", "users", "groups", "vaults", "tier", "user_flags", "invite",
// "billing", "settings"; empty for any other value.
std::string_view Name(AccountAttr attr);
// The attribute of a name; none for an unknown name.
std::optional<AccountAttr> AccountAttrNamed(std::string_view name);

}  // namespace qz::protocol
