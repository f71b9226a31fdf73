/*
 * Fetches the account overview with a session, then looks up or lists its vaults locally. The
 * vault list is optional, and an absent list is treated like an empty one by both functions that
 * read it.
 */
#include "qz/client/account/account_overview.h"

#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"

namespace qz::client::account {

Result<protocol::AccountOverview> GetAccountOverview(const log::QZLogger& logger,
                                                     const session::QzSession& session) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request,
                      api::InitRequest(session, api::HttpMethod::kGet, url.AccountOverview(), std::nullopt));
  return api::EncryptedRequest<protocol::AccountOverview>(logger, session, request);
}

std::optional<protocol::UserVaultVersions> FindVault(const protocol::AccountOverview& overview,
                                                     std::string_view vaultUUID) {
  if (overview.Vaults)
    for (const auto& vault : *overview.Vaults)
      if (vault.UUID == vaultUUID) return vault;
  return std::nullopt;
}

std::string CommaText(const protocol::AccountOverview& overview) {
  std::string out;
  if (!overview.Vaults) return out;
  for (const auto& vault : *overview.Vaults) {
    // The comma goes before each vault except the one at the front, so UUIDs a and b give "a,b"
    // and a single vault gives no comma. The address test needs the loop to bind by reference.
    if (&vault != &overview.Vaults->front()) out += ',';
    out += vault.UUID;
  }
  return out;
}

}  // namespace qz::client::account
