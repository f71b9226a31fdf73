/*
 * Shares a vault with a user by adding an access entry made for that user's public key, or
 * withdraws the share again. Both requests first look at the access entries carried by the user
 * record they are given, so a change that would have no effect fails before any request is made. A
 * grant is sent as an encrypted body, while a revocation is named entirely by its address.
 */
#include "qz/client/access/vault_access.h"

#include "qz/client/account/users.h"
#include "qz/client/api/encrypted_request.h"
#include "qz/client/api/qz_url.h"
#include "qz/json/record.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault_acl.h"

namespace qz::client::access {

Result<protocol::VaultAccess> NewUserVaultAccess(const vault::DecryptedVault& vault, const protocol::User& user) {
  // A user without a complete public key ends the call here, before the vault is handed over for
  // encryption.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::PubKey key, account::PublicKeyOf(user));
  return vault::NewVaultAccess(vault, protocol::kAccessorUser, user.UUID, protocol::kAclAll, key);
}

Result<protocol::VaultAccess> AddUserVaultAccess(const log::QZLogger& logger, const session::QzSession& session,
                                                 const protocol::User& user, const vault::DecryptedVault& vault) {
  if (account::HasAccessToVault(user, vault.Vault.UUID))
    return Fail(user.Email + " already has access to vault " + vault.Vault.UUID);
  QZ_ASSIGN_OR_RETURN(protocol::VaultAccess entry, NewUserVaultAccess(vault, user));
  // The fingerprint is worked out before the request, so a key that cannot be fingerprinted stops
  // the grant while nothing has been sent. The log line therefore records the encryption, not the
  // server's acceptance.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::Fingerprint fingerprint, user.PubKey.Fingerprint());
  logger.LogInfo("Vault " + vault.Vault.UUID + " encrypted to " + user.UUID + " using " + fingerprint.legible);

  protocol::VaultAccessRequest body{{entry}};
  // This is a second layer: the vault key inside the entry is already encrypted to the user, and
  // now the whole JSON body is encrypted with the session's key. The resulting message is itself
  // encoded as JSON to become the request body.
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage sealed, session.EncryptionKey().Encrypt(json::Encode(body)));
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, api::HttpMethod::kPatch,
                                                     url.AddUserVaultAccess(vault.Vault.UUID), json::Encode(sealed)));
  QZ_RETURN_IF_ERROR(api::EncryptedRequest(logger, session, request));
  return entry;
}

Status RemoveUserVaultAccess(const log::QZLogger& logger, const session::QzSession& session,
                             const protocol::User& user, const vault::DecryptedVault& vault) {
  if (!account::HasAccessToVault(user, vault.Vault.UUID))
    return Fail(user.Email + " does not have access to vault " + vault.Vault.UUID);
  QZ_ASSIGN_OR_RETURN(auto url, api::QzURL::New(session.RawURL));
  // Both UUIDs go into the address because the request has no body to name the user or the vault.
  QZ_ASSIGN_OR_RETURN(auto request, api::InitRequest(session, api::HttpMethod::kDelete,
                                                     url.RemoveUserVaultAccess(vault.Vault.UUID, user.UUID),
                                                     std::nullopt));
  return api::EncryptedRequest(logger, session, request);
}

}  // namespace qz::client::access
