// The account overview: the current version numbers of the account's parts
// and of each vault the user can see, with short summaries of the user and
// of billing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qz/json/record.h"

namespace qz::protocol {

// The version numbers of one vault, told apart from the others in AccountOverview::Vaults by its
// UUID.
struct UserVaultVersions {
  std::string UUID;
  // Unsigned 32-bit, unlike the signed 64-bit versions in AccountOverview, so code that compares
  // or assigns across the two mixes widths and signs.
  uint32_t AttrVersion = 0;
  uint32_t ContentVersion = 0;
  uint32_t AccessVersion = 0;

  // Pairs each JSON key with its field. Renaming a field leaves the JSON alone, while changing a
  // quoted key changes the format.
  static constexpr auto kJson = json::Record<UserVaultVersions>(
      "UserVaultVersions",
      json::Member("uuid", &UserVaultVersions::UUID),
      json::Member("attrVersion", &UserVaultVersions::AttrVersion),
      json::Member("contentVersion", &UserVaultVersions::ContentVersion),
      json::Member("accessVersion", &UserVaultVersions::AccessVersion));
};

// A record of its own, so the number sits one level down in the JSON, as "permissions" inside
// "userOverview".
struct UserOverview {
  int64_t Permissions = 0;

  static constexpr auto kJson =
      json::Record<UserOverview>("UserOverview", json::Member("permissions", &UserOverview::Permissions));
};

struct BillingOverview {
  std::string Status;
  int64_t StorageCapacity = 0;
  int64_t StorageUsed = 0;

  static constexpr auto kJson = json::Record<BillingOverview>(
      "BillingOverview",
      json::Member("status", &BillingOverview::Status),
      json::Member("storageCapacity", &BillingOverview::StorageCapacity),
      json::Member("storageUsed", &BillingOverview::StorageUsed));
};

// The numbers start at 0 and the vault list starts absent, so a default-made record has no
// indeterminate field.
struct AccountOverview {
  std::string Notifier;
  int64_t AccountVersion = 0;
  int64_t BillingVersion = 0;
  int64_t TemplateVersion = 0;
  int64_t UserVersion = 0;
  int64_t KeysetVersion = 0;
  std::optional<std::vector<UserVaultVersions>> Vaults;  // absent is written as null
  // The type is qualified because the member has the same name; unqualified, the name would change
  // its meaning within the struct, which compilers may reject.
  protocol::UserOverview UserOverview;
  protocol::BillingOverview BillingOverview;

  // "vaults" carries no kOmitEmpty, unlike the lists in AccountInfo, so an absent list still
  // appears under its key.
  static constexpr auto kJson = json::Record<AccountOverview>(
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
