/*
 * Each call derives its URL from the session, builds a request and runs it through the encrypted
 * request helpers, stopping at the first error. Listing parses the reply and opens the records one
 * by one, while creating and deleting use the reply only to learn whether the call succeeded.
 */
#include "qz/client/vault/vault_requests.h"

#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/client/api/request.h"
#include "qz/json/writer.h"

namespace qz::client::vault {

Result<std::vector<DecryptedVault>> GetAllVaults(const log::QZLogger& logger, const session::QzSession& session,
                                                 const crypto::KeySets& keySets) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request,
                      api::InitRequest(session, transport::HttpMethod::kGet, url.GetVaults(), std::nullopt));
  QZ_ASSIGN_OR_RETURN(auto listed, api::EncryptedRequest<std::vector<protocol::Vault>>(logger, session, request));
  std::vector<DecryptedVault> out;
  out.reserve(listed.size());
  for (const auto& vault : listed) {
    // The cause of a failure is dropped here and only the UUID is logged, so the log doesn't tell
    // a missing key from damaged data.
    auto opened = DecryptVault(vault, keySets);
    if (!opened) {
      logger.LogWarn("Unable to decrypt vault with uuid " + vault.UUID);
      continue;
    }
    out.push_back(std::move(*opened));
  }
  return out;
}

Result<std::string> CreateVault(const log::QZLogger& logger, const session::QzSession& session,
                                const protocol::Vault& vault) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  // Encoding happens twice: the vault becomes JSON and is encrypted, then the encrypted result is
  // itself written as JSON for the body.
  QZ_ASSIGN_OR_RETURN(auto sealed, session.EncryptionKey().Encrypt(json::Encode(vault)));
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, transport::HttpMethod::kPost, url.PostVault(),
                                                     json::Encode(sealed)));
  QZ_RETURN_IF_ERROR(api::EncryptedRequestPlaintext(logger, session, request));
  // This is the UUID the caller put in the record; nothing is read from the reply.
  return vault.UUID;
}

Status DeleteVault(const log::QZLogger& logger, const session::QzSession& session, std::string_view vaultUUID) {
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, transport::HttpMethod::kDelete,
                                                     url.DeleteVault(vaultUUID), std::nullopt));
  QZ_RETURN_IF_ERROR(api::EncryptedRequestPlaintext(logger, session, request));
  return {};
}

}  // namespace qz::client::vault
