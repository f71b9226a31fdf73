/*
 * Lists document items in two steps: a vault query becomes a list of vault UUIDs, then each
 * vault's overviews are fetched and filtered by template. Only a query for a particular vault
 * opens key sets and vaults; the query for all of them takes plain UUIDs from the account
 * overview.
 */
#include "qz/client/item/documents.h"

#include "qz/client/account/account_overview.h"
#include "qz/client/account/key_sets.h"
#include "qz/client/item/item_requests.h"
#include "qz/client/vault/vault_requests.h"

namespace qz::client::item {
namespace {

Result<std::vector<std::string>> vaultsToList(const log::QZLogger& logger, const session::QzSession& session,
                                              std::string_view vaultQuery) {
  std::vector<std::string> uuids;
  if (vaultQuery == kAllVaults) {
    QZ_ASSIGN_OR_RETURN(auto overview, account::GetAccountOverview(logger, session));
    // An overview without a vault list counts as an empty one, so the result is no documents
    // rather than an error.
    for (const auto& v : overview.Vaults.value_or(std::vector<protocol::UserVaultVersions>{})) uuids.push_back(v.UUID);
    return uuids;
  }
  QZ_ASSIGN_OR_RETURN(auto keySets, account::GetKeySets(logger, session));
  QZ_ASSIGN_OR_RETURN(auto vaults, vault::GetAllVaults(logger, session, keySets.KeySets));
  const vault::DecryptedVault* found = vault::SearchForVault(vaults, vaultQuery);
  if (!found) return Fail("Vault " + std::string(vaultQuery) + " not found");
  uuids.push_back(found->Vault.UUID);
  return uuids;
}

}  // namespace

Result<std::vector<DocSpecifier>> GetDocuments(const log::QZLogger& logger, const session::QzSession& session,
                                               std::string_view vaultQuery) {
  QZ_ASSIGN_OR_RETURN(auto uuids, vaultsToList(logger, session, vaultQuery));
  std::vector<DocSpecifier> documents;
  for (const std::string& vaultUUID : uuids) {
    QZ_ASSIGN_OR_RETURN(auto listed, GetVaultOverviews(logger, session, vaultUUID));
    // The template UUID is readable in the listing itself, so no vault key is needed here.
    for (const auto& item : listed.Items)
      if (item.TemplateUuid == protocol::kDocumentTemplateUUID) documents.push_back({item.UUID, vaultUUID});
  }
  return documents;
}

}  // namespace qz::client::item
