/*
 * Searches vaults by listing a vault's overviews, testing them in the server's order and fetching
 * the first match in full. The vault query decides the path: a named vault is searched strictly,
 * while a search across vaults skips overviews that do not decrypt. Both paths share one per-vault
 * search, whose result keeps "no match" (an empty optional) apart from a failure.
 */
#include "qz/client/item/find_item.h"

#include <optional>
#include <string>

#include "qz/client/item/item_crypto.h"
#include "qz/client/item/item_requests.h"

namespace qz::client::item {
namespace {

// The first match in the vault with its details; none when nothing matches.
Result<std::optional<protocol::VaultItem>> searchVault(const log::QZLogger& logger, const session::QzSession& session,
                                                       const vault::DecryptedVault& vault, std::string_view query,
                                                       Undecryptable undecryptable) {
  QZ_ASSIGN_OR_RETURN(auto listed, GetVaultOverviews(logger, session, vault.Vault.UUID));
  for (const auto& item : listed.Items) {
    // The UUID is compared first, so an item can be found by UUID even when its own overview does
    // not decrypt. Items listed before it are still tested by overview, and under kFail one of
    // those can end the search.
    bool found = item.UUID == query;
    if (!found) {
      auto overview = DecryptOverview(item, vault.Key);
      if (!overview) {
        if (undecryptable == Undecryptable::kFail) return std::unexpected(overview.error());
        logger.LogWarn("Skipping item " + item.UUID + " of vault " + vault.Vault.UUID +
                       ": its overview does not decrypt");
        continue;
      }
      found = overview->Match(query);
    }
    if (found) {
      // The listing carries no details, so the match is fetched again by UUID. An error here ends
      // the search under kSkip too, which covers only overviews.
      QZ_ASSIGN_OR_RETURN(auto reply, GetItemFromVault(logger, session, vault.Vault.UUID, item.UUID));
      return std::optional<protocol::VaultItem>(std::move(reply.Item));
    }
  }
  return std::optional<protocol::VaultItem>();
}

}  // namespace

Result<protocol::VaultItem> FindItemInVault(const log::QZLogger& logger, const session::QzSession& session,
                                            const vault::DecryptedVault& vault, std::string_view query,
                                            Undecryptable undecryptable) {
  QZ_ASSIGN_OR_RETURN(auto item, searchVault(logger, session, vault, query, undecryptable));
  // An error has already been returned above; an empty optional means that the whole vault was
  // searched without a match.
  if (!item) return Fail("Unable to find item");
  return std::move(*item);
}

Result<FoundItem> FindItemEx(const log::QZLogger& logger, const session::QzSession& session,
                             const std::vector<vault::DecryptedVault>& vaults, std::string_view query) {
  for (const auto& vault : vaults) {
    // The server would refuse the listing of a vault whose items the user
    // may not read (one it reaches only to manage or recover it).
    if (!vault.AllowsReadAccess()) continue;
    QZ_ASSIGN_OR_RETURN(auto item, searchVault(logger, session, vault, query, Undecryptable::kSkip));
    // The result points into the caller's `vaults`, so that vector must outlive it and must not be
    // reallocated meanwhile.
    if (item) return FoundItem{&vault, std::move(*item)};
  }
  return Fail("Item " + std::string(query) + " not found");
}

Result<FoundItem> FindItemWithVaultQuery(const log::QZLogger& logger, const session::QzSession& session,
                                         const std::vector<vault::DecryptedVault>& vaults, std::string_view query,
                                         std::string_view vaultQuery) {
  if (vaultQuery.empty()) return FindItemEx(logger, session, vaults, query);
  const vault::DecryptedVault* vault = vault::SearchForVault(vaults, vaultQuery);
  if (!vault) return Fail("Vault " + std::string(vaultQuery) + " not found.");
  // Uses the default kFail: in a vault the user named, an unreadable overview is reported rather
  // than skipped.
  QZ_ASSIGN_OR_RETURN(auto item, FindItemInVault(logger, session, *vault, query));
  return FoundItem{vault, std::move(item)};
}

}  // namespace qz::client::item
