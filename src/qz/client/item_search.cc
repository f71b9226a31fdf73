/*
 * Finds items by query and lists document items, with all requests going through one API object.
 * Both jobs start from a vault's overviews: a search tests them in order and fetches the first
 * match with its details, while the document listing filters them by template. Errors are treated
 * differently by path: a search across vaults logs a failing vault and moves on, whereas a search
 * in a named vault and the document listing return the error.
 */
#include "qz/client/item_search.h"

#include <optional>
#include <string>

#include "qz/client/account.h"
#include "qz/client/items.h"
#include "qz/client/key_sets.h"

namespace qz::client {
namespace {

// The first match in the vault with its details; none when nothing matches.
Result<std::optional<protocol::VaultItem>> searchVault(API& api, const DecryptedVault& vault, std::string_view query) {
  QZ_ASSIGN_OR_RETURN(auto listed, GetVaultOverviews(api, vault.Vault.UUID));
  for (const auto& item : listed.Items) {
    bool found = item.UUID == query;
    if (!found) {
      // The first overview that fails to decrypt ends the search of this vault, so items after it
      // are not tested. An item matched by UUID never gets here.
      QZ_ASSIGN_OR_RETURN(auto overview, DecryptOverview(item, vault.Key));
      found = overview.Match(query);
    }
    if (found) {
      QZ_ASSIGN_OR_RETURN(auto reply, GetItemFromVault(api, vault.Vault.UUID, item.UUID));
      return std::optional<protocol::VaultItem>(std::move(reply.Item));
    }
  }
  return std::optional<protocol::VaultItem>();
}

// Only a query for a particular vault needs the key sets, because it is matched against decrypted
// vaults. The account overview supplies UUIDs directly.
Result<std::vector<std::string>> vaultsToList(API& api, std::string_view vaultQuery) {
  std::vector<std::string> uuids;
  if (vaultQuery == kAllVaults) {
    QZ_ASSIGN_OR_RETURN(auto overview, GetAccountOverview(api));
    for (const auto& v : overview.Vaults.value_or(std::vector<protocol::UserVaultVersions>{})) uuids.push_back(v.UUID);
    return uuids;
  }
  QZ_ASSIGN_OR_RETURN(auto keySets, GetKeySets(api));
  QZ_ASSIGN_OR_RETURN(auto vaults, GetAllVaults(api, keySets.KeySets));
  const DecryptedVault* found = SearchForVault(vaults, vaultQuery);
  if (!found) return Fail("Vault " + std::string(vaultQuery) + " not found");
  uuids.push_back(found->Vault.UUID);
  return uuids;
}

}  // namespace

Result<protocol::VaultItem> FindItemInVault(API& api, const DecryptedVault& vault, std::string_view query) {
  QZ_ASSIGN_OR_RETURN(auto item, searchVault(api, vault, query));
  if (!item) return Fail("Unable to find item");
  return std::move(*item);
}

// Every listed vault is asked, whatever its entry says: the server decides
// what may be read. A vault whose search fails (a refused listing, an
// overview or item that does not decrypt) is passed over for the next one.
Result<FoundItem> FindItemEx(API& api, const std::vector<DecryptedVault>& vaults, std::string_view query) {
  for (const auto& vault : vaults) {
    // The result is kept whole instead of using the returning macro, since an error must not leave
    // the loop.
    auto item = searchVault(api, vault, query);
    if (!item) {
      api.Log().LogInfo("Passing over vault " + vault.Vault.UUID + " in the search: " + item.error().Text());
      continue;
    }
    // There are two levels to unwrap: the outer one held no error, and the inner one is empty when
    // this vault has no match. The returned pointer refers to the caller's `vaults`, which must
    // outlive it.
    if (*item) return FoundItem{&vault, std::move(**item)};
  }
  // This is also the outcome when vaults were passed over; their errors appear only in the log.
  return Fail("Item " + std::string(query) + " not found");
}

Result<FoundItem> FindItemWithVaultQuery(API& api, const std::vector<DecryptedVault>& vaults, std::string_view query,
                                         std::string_view vaultQuery) {
  if (vaultQuery.empty()) return FindItemEx(api, vaults, query);
  const DecryptedVault* vault = SearchForVault(vaults, vaultQuery);
  if (!vault) return Fail("Vault " + std::string(vaultQuery) + " not found.");
  // With a named vault there is no next one to try, so its error goes to the caller.
  QZ_ASSIGN_OR_RETURN(auto item, FindItemInVault(api, *vault, query));
  return FoundItem{vault, std::move(item)};
}

Result<std::vector<DocSpecifier>> GetDocuments(API& api, std::string_view vaultQuery) {
  QZ_ASSIGN_OR_RETURN(auto uuids, vaultsToList(api, vaultQuery));
  std::vector<DocSpecifier> documents;
  for (const std::string& vaultUUID : uuids) {
    // Unlike in FindItemEx, a failing vault ends the call, and documents gathered so far are
    // dropped, so a returned list is never silently short of a vault.
    QZ_ASSIGN_OR_RETURN(auto listed, GetVaultOverviews(api, vaultUUID));
    for (const auto& item : listed.Items)
      if (item.TemplateUuid == protocol::kDocumentTemplateUUID) documents.push_back({item.UUID, vaultUUID});
  }
  return documents;
}

}  // namespace qz::client
