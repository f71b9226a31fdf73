/*
 * Prepares items for upload and sends them one at a time. Creating fills and encrypts a new item,
 * updating takes one that is already encrypted, and both end in the same send step. That step
 * decrypts the item again to find the files it names, signs a reference for each and passes the
 * item on with the vault's content version. The encrypted parts, UUID and item version must
 * therefore be in place before sending.
 */
#include "qz/client/item/item_changes.h"

#include "qz/client/document/document_item.h"
#include "qz/client/item/item_crypto.h"
#include "qz/client/item/item_requests.h"
#include "qz/protocol/errors.h"
#include "qz/uuid/uuid.h"

namespace qz::client::item {
namespace {

// The document's file as a document item's details name it; none when they
// lack its ID or signing key, or are no readable document description (such
// an item can still be changed and trashed).
Result<std::optional<protocol::FileReference>> documentReference(const protocol::VaultItem& item,
                                                                 const crypto::SymmetricKey& vaultKey) {
  // A document held without details fails here, so one taken from a plain listing cannot be sent.
  // Details that decrypt but do not describe a document give no reference instead of an error.
  QZ_ASSIGN_OR_RETURN(Bytes details, DecryptDetails(item, vaultKey));
  auto document = document::ReadDocumentItem(details);
  auto file = document ? document::DocumentFileToSign(*document) : std::nullopt;
  if (!file) return std::optional<protocol::FileReference>();
  QZ_ASSIGN_OR_RETURN(auto reference,
                      protocol::FileReferenceForFile(file->FileID, file->SigningKey, item.UUID, item.ItemVersion));
  return std::optional<protocol::FileReference>(std::move(reference));
}

// Takes the item by value because its references are replaced just before sending; whatever
// references the caller's item held are not reused.
Result<protocol::UpdateVaultItemsResponse> send(const log::QZLogger& logger, const session::QzSession& session,
                                                const vault::DecryptedVault& vault, protocol::VaultItem item) {
  QZ_ASSIGN_OR_RETURN(item.FileReferences, FileReferencesForItem(item, vault.Key));
  return SendVaultItems(logger, session, vault.Vault.UUID, vault.Vault.ContentVersion, {item});
}

}  // namespace

Result<std::vector<protocol::FileReference>> FileReferencesForItem(const protocol::VaultItem& item,
                                                                   const crypto::SymmetricKey& vaultKey) {
  std::vector<protocol::FileReference> references;
  // The overview is decrypted for every item, document or not, so an item whose overview does not
  // open with this vault key is never sent.
  QZ_ASSIGN_OR_RETURN(DecOverview overview, DecryptOverview(item, vaultKey));
  // Each optional level is checked before the next is read. An icon without a file ID or signing
  // key simply adds no reference.
  if (overview.Icons && overview.Icons->Details && !overview.Icons->Details->FileID.empty() &&
      overview.Icons->Details->SigningKey) {
    const auto& icon = *overview.Icons->Details;
    QZ_ASSIGN_OR_RETURN(auto reference,
                        protocol::FileReferenceForFile(icon.FileID, *icon.SigningKey, item.UUID, item.ItemVersion));
    references.push_back(std::move(reference));
  }
  if (item.TemplateUuid == protocol::kDocumentTemplateUUID) {
    QZ_ASSIGN_OR_RETURN(auto document, documentReference(item, vaultKey));
    if (document) references.push_back(std::move(*document));
  }
  return references;
}

Result<protocol::UpdateVaultItemsResponse> CreateVaultItem(const log::QZLogger& logger,
                                                           const session::QzSession& session,
                                                           const vault::DecryptedVault& vault,
                                                           std::string_view templateUUID, const DecOverview& overview,
                                                           std::string_view details) {
  protocol::VaultItem item;
  QZ_ASSIGN_OR_RETURN(auto uuid, uuid::New());
  item.UUID = uuid.Short();
  item.TemplateUuid = templateUUID;
  item.CreatedAt = item.UpdatedAt = json::Time::Now();
  item.EncryptedBy = vault.Key.kid;
  // Both parts must be encrypted before send, which decrypts them to look for file references.
  QZ_RETURN_IF_ERROR(SetOverview(item, vault.Key, overview));
  QZ_RETURN_IF_ERROR(SetDetails(item, vault.Key, details));
  return send(logger, session, vault, std::move(item));
}

Result<protocol::UpdateVaultItemsResponse> UpdateVaultItem(const log::QZLogger& logger,
                                                           const session::QzSession& session,
                                                           const vault::DecryptedVault& vault, protocol::VaultItem item) {
  // CreatedAt and the item version stay as the caller holds them; only the update time and the key
  // ID are set here.
  item.UpdatedAt = json::Time::Now();
  item.EncryptedBy = vault.Key.kid;
  return send(logger, session, vault, std::move(item));
}

Error FailedItemError(const protocol::UpdateVaultItemsResponse& reply) {
  // Only the first entry counts: with two refused items, the error carries the first one's code. A
  // reply without refusals gives code 0, so callers should check for refusals before asking for
  // this error.
  const int code = reply.FailedItems.empty() ? 0 : reply.FailedItems.begin()->second;
  return Error::Qz(code, protocol::MessageForCode(code));
}

}  // namespace qz::client::item
