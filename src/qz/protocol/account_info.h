// The account as the server describes it: the account record, the kinds of
// client that may access it, and the overview of its parts' versions.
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

// The kinds of client that can access an account, as bit values.
enum class ClientAccess {
  kWeb = 2,
  kMAC = 4,
  kWindows = 8,
  kIOS = 16,
  kAndroid = 32,
  kCLI = 64,
};

// The display name ("Vantrel CLI"); empty for a value not listed.
std::string_view String(ClientAccess access);

// The account record: the account's own attributes and, as a request asks,
// its users, its groups, the signed-in user and its vaults.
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

  static constexpr auto kJSON = json::Record<AccountInfo>(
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

// The account overview: the current version numbers of the account's parts
// and of each vault the user can see, with short summaries of the user and
// of billing.
struct UserVaultVersions {
  std::string UUID;
  uint32_t AttrVersion = 0;
  uint32_t ContentVersion = 0;
  uint32_t AccessVersion = 0;

  static constexpr auto kJSON = json::Record<UserVaultVersions>(
      "UserVaultVersions",
      json::Member("uuid", &UserVaultVersions::UUID),
      json::Member("attrVersion", &UserVaultVersions::AttrVersion),
      json::Member("contentVersion", &UserVaultVersions::ContentVersion),
      json::Member("accessVersion", &UserVaultVersions::AccessVersion));
};

struct UserOverview {
  int64_t Permissions = 0;

  static constexpr auto kJSON =
      json::Record<UserOverview>("UserOverview", json::Member("permissions", &UserOverview::Permissions));
};

struct BillingOverview {
  std::string Status;
  int64_t StorageCapacity = 0;
  int64_t StorageUsed = 0;

  static constexpr auto kJSON = json::Record<BillingOverview>(
      "BillingOverview",
      json::Member("status", &BillingOverview::Status),
      json::Member("storageCapacity", &BillingOverview::StorageCapacity),
      json::Member("storageUsed", &BillingOverview::StorageUsed));
};

struct AccountOverview {
  std::string Notifier;
  int64_t AccountVersion = 0;
  int64_t BillingVersion = 0;
  int64_t TemplateVersion = 0;
  int64_t UserVersion = 0;
  int64_t KeysetVersion = 0;
  std::optional<std::vector<UserVaultVersions>> Vaults;  // absent is written as null
  protocol::UserOverview UserOverview;
  protocol::BillingOverview BillingOverview;

  static constexpr auto kJSON = json::Record<AccountOverview>(
      "AccountOverview",
      json::Member("notifier", &AccountOverview::Notifier),
      json::Member("accountVersion", &AccountOverview::AccountVersion),
      json::Member("billingVersion", &AccountOverview::BillingVersion),
      json::Member("templateVersion", &AccountOverview::TemplateVersion),
      json::Member("userVersion", &AccountOverview::UserVersion),
      json::Member("keysetVersion", &AccountOverview::KeysetVersion),
      json::Member("vaults", &AccountOverview::Vaults),
      json::Member("userOverview", &AccountOverview::UserOverview),
      json::Member("billingOverview", &AccountOverview::BillingOverview));
};

}  // namespace qz::protocol
