/*
 * Builds and sends the item requests of a session. Each call derives its endpoint from the
 * session's URL, prepares a request and passes it to the encrypted exchange, which yields the
 * typed reply. The two reads share one helper; the upload additionally encrypts its body with the
 * session key.
 */
#include "qz/client/item/item_requests.h"

#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/client/api/request.h"
#include "qz/json/writer.h"

namespace qz::client::item {
namespace {

// T is the reply type and cannot be deduced from the arguments, so each caller names it. The
// request goes out without a body.
template <class T>
Result<T> get(const log::QZLogger& logger, const session::QzSession& session, const std::string& url) {
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, transport::HttpMethod::kGet, url, std::nullopt));
  return api::EncryptedRequest<T>(logger, session, request);
}

}  // namespace

Result<protocol::VaultItemResponse> GetItemFromVault(const log::QZLogger& logger, const session::QzSession& session,
                                                     std::string_view vaultUUID, std::string_view itemUUID) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  return get<protocol::VaultItemResponse>(logger, session, url.Item(vaultUUID, itemUUID));
}

Result<protocol::VaultItemsResponse> GetVaultOverviews(const log::QZLogger& logger,
                                                       const session::QzSession& session,
                                                       std::string_view vaultUUID) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  return get<protocol::VaultItemsResponse>(logger, session, url.Overviews(vaultUUID));
}

Result<protocol::UpdateVaultItemsResponse> SendVaultItems(const log::QZLogger& logger,
                                                          const session::QzSession& session,
                                                          std::string_view vaultUUID, uint32_t contentVersion,
                                                          const std::vector<protocol::VaultItem>& items) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  // The body is built in two layers: the items become a JSON list, which is encrypted, and the
  // encrypted result is itself encoded as JSON. This layer uses the session key; the overview and
  // details inside each item are already encrypted with the vault key.
  QZ_ASSIGN_OR_RETURN(auto sealed, session.EncryptionKey().Encrypt(json::Encode(items)));
  // The content version travels in the URL, not in the encrypted body, so the caller must pass the
  // one belonging to this vault.
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, transport::HttpMethod::kPatch,
                                                     url.UpdateVaultItems(vaultUUID, contentVersion),
                                                     json::Encode(sealed)));
  return api::EncryptedRequest<protocol::UpdateVaultItemsResponse>(logger, session, request);
}

}  // namespace qz::client::item
