// Finding documents: the items of the document template in one vault, or
// in every vault of the account overview. Nothing is decrypted to list
// them; trashed documents are listed like any other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qz/client/session/session.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/log/qz_logger.h"

namespace qz::client::item {

// The vault query that stands for every vault of the account overview.
inline constexpr char kAllVaults[] = "FFFFFFFFFFFFFFFFFFFFFFFFFF";

// One document: its item and the item's vault.
struct DocSpecifier {
  std::string UUID;
  std::string VaultUUID;

  static constexpr auto kJson = json::Record<DocSpecifier>(
      "DocSpecifier",
      json::Member("uuid", &DocSpecifier::UUID),
      json::Member("vaultUuid", &DocSpecifier::VaultUUID));
};

// The documents of the vault that the query names first (by UUID or name;
// "Vault %s not found" when none does), or with kAllVaults those of every
// vault the account overview lists, also of vaults whose keys the user
// cannot open; in vault order, then the server's item order. The first
// failing vault ends the listing with its error.
Result<std::vector<DocSpecifier>> GetDocuments(const log::QZLogger& logger, const session::QzSession& session,
                                               std::string_view vaultQuery);

}  // namespace qz::client::item
