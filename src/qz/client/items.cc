/*
 * Opens and seals the two encrypted parts of a vault item and exchanges items with the server.
 * Reading goes from ciphertext through the vault's key to JSON and, for the overview, to a record.
 * Writing seals both parts into the item, then send() reads them back to sign file references and
 * hands the item to SendVaultItems. Sealing must therefore be finished before send(), since the
 * references are derived from what the item holds at that moment.
 */
#include "qz/client/items.h"

#include "qz/base64/base64.h"
#include "qz/client/documents.h"
#include "qz/domain/registrable_domain.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/errors.h"
#include "qz/unicode/case_folding.h"
#include "qz/uuid/uuid.h"

namespace qz::client {
namespace {

// The plaintext as JSON; a parse error says which part failed, not what it held.
Result<nlohmann::json> parsePlaintext(std::string_view plaintext, const char* notJSON) {
  auto value = json::Parse(plaintext);
  if (!value) return Fail(notJSON);
  return value;
}

std::string generic(const nlohmann::json& value) {
  json::Writer w;
  w.Generic(value);
  return w.Take();
}

// The document's file as a document item's details name it; none when they
// lack its ID or signing key, or are no readable document description (such
// an item can still be changed and trashed).
Result<std::optional<protocol::FileReference>> documentReference(const protocol::VaultItem& item,
                                                                 const crypto::SymmetricKey& vaultKey) {
  // Details that are absent or do not decrypt are an error; only decrypted details without a file
  // to sign give an empty result.
  QZ_ASSIGN_OR_RETURN(Bytes details, DecryptDetails(item, vaultKey));
  auto document = ReadDocumentItem(details);
  auto file = document ? DocumentFileToSign(*document) : std::nullopt;
  if (!file) return std::optional<protocol::FileReference>();
  QZ_ASSIGN_OR_RETURN(auto reference,
                      protocol::FileReferenceForFile(file->FileID, file->SigningKey, item.UUID, item.ItemVersion));
  return std::optional<protocol::FileReference>(std::move(reference));
}

Result<protocol::UpdateVaultItemsResponse> send(API& api, const DecryptedVault& vault, protocol::VaultItem item) {
  // Replaces whatever references the item held, so none signed for an earlier version is sent
  // along.
  QZ_ASSIGN_OR_RETURN(item.FileReferences, FileReferencesForItem(item, vault.Key));
  return SendVaultItems(api, vault.Vault.UUID, vault.Vault.ContentVersion, {item});
}

}  // namespace

// With Ainfo "ann", Title "Mail" and a URL under example.com, the queries "MAIL", "ann@mail" and
// "example.com" match, while "Example.com" does not, since domains are compared byte for byte.
// With an empty Ainfo the prefix is just "@".
bool DecOverview::Match(std::string_view query) const {
  if (unicode::EqualFold(Title, query)) return true;
  const std::string prefix = Ainfo + "@";
  if (unicode::EqualFold(prefix + Title, query)) return true;
  for (const ItemURL& url : URLs) {
    const std::string domain = domain::RegistrableDomain(url.U);
    if (domain == query || prefix + domain == query) return true;
  }
  return false;
}

Result<DecOverview> DecryptOverview(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  QZ_ASSIGN_OR_RETURN(auto value, DecryptOverviewMap(item, vaultKey));
  return json::Read<DecOverview>(value);
}

Result<nlohmann::json> DecryptOverviewMap(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, vaultKey.Decrypt(item.EncOverview));
  QZ_ASSIGN_OR_RETURN(auto value, parsePlaintext(plaintext, "The item's overview is not valid JSON"));
  // Valid JSON such as [] or null gets this far and is refused here, so callers receive an object.
  if (!value.is_object()) return Fail("The item's overview is not a JSON object");
  return value;
}

Result<Bytes> DecryptDetails(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  // FileReferencesForItem comes here for documents, so UpdateVaultItem cannot send a document that
  // was listed without its details: it fails before any request.
  if (!item.EncDetails) return Fail("The item came without its details");
  return vaultKey.Decrypt(*item.EncDetails);
}

Result<nlohmann::json> DecryptDetailsJSON(const protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey) {
  QZ_ASSIGN_OR_RETURN(Bytes plaintext, DecryptDetails(item, vaultKey));
  return parsePlaintext(plaintext, "The item's details are not valid JSON");
}

Status SetOverview(protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey, const DecOverview& overview) {
  QZ_ASSIGN_OR_RETURN(item.EncOverview, vaultKey.Encrypt(json::Encode(overview)));
  return {};
}

Result<std::string> NormalizedDetails(std::string_view given) {
  // JSON is tried first, so text valid as both is taken as JSON: 1234 is the number, not
  // base64url. The text e30 is not JSON, so it is decoded to {} and parsed again.
  if (auto value = json::Parse(given)) return generic(*value);
  QZ_ASSIGN_OR_RETURN(Bytes decoded, base64::RawURLDecode(given));
  auto value = json::Parse(decoded);
  if (!value) return Fail("Item details are neither JSON nor base64url-encoded JSON");
  return generic(*value);
}

Status SetDetails(protocol::VaultItem& item, const crypto::SymmetricKey& vaultKey, std::string_view given) {
  QZ_ASSIGN_OR_RETURN(std::string details, NormalizedDetails(given));
  QZ_ASSIGN_OR_RETURN(item.EncDetails, vaultKey.Encrypt(details));
  return {};
}

Result<protocol::VaultItemResponse> GetItemFromVault(API& api, std::string_view vaultUUID, std::string_view itemUUID) {
  return api.Call<protocol::VaultItemResponse>(protocol::kItem, {vaultUUID, itemUUID});
}

Result<protocol::VaultItemsResponse> GetVaultOverviews(API& api, std::string_view vaultUUID) {
  return api.Call<protocol::VaultItemsResponse>(protocol::kOverviews, {vaultUUID});
}

Result<protocol::UpdateVaultItemsResponse> SendVaultItems(API& api, std::string_view vaultUUID, uint32_t contentVersion,
                                                          const std::vector<protocol::VaultItem>& items) {
  return api.Call<protocol::UpdateVaultItemsResponse>(protocol::kUpdateVaultItems,
                                                      {vaultUUID, std::to_string(contentVersion)}, items);
}

// Yields at most two references, the icon's before the document's. A decryption or signing failure
// drops the whole list, so an item is not sent with only part of its references.
Result<std::vector<protocol::FileReference>> FileReferencesForItem(const protocol::VaultItem& item,
                                                                   const crypto::SymmetricKey& vaultKey) {
  std::vector<protocol::FileReference> references;
  QZ_ASSIGN_OR_RETURN(DecOverview overview, DecryptOverview(item, vaultKey));
  if (overview.Icons && overview.Icons->Details && !overview.Icons->Details->FileID.empty() &&
      overview.Icons->Details->SigningKey) {
    const auto& icon = *overview.Icons->Details;
    QZ_ASSIGN_OR_RETURN(auto reference,
                        protocol::FileReferenceForFile(icon.FileID, *icon.SigningKey, item.UUID, item.ItemVersion));
    references.push_back(std::move(reference));
  }
  // Details are decrypted for documents alone, so other items can be updated without carrying
  // them.
  if (item.TemplateUuid == protocol::kDocumentTemplateUUID) {
    QZ_ASSIGN_OR_RETURN(auto document, documentReference(item, vaultKey));
    if (document) references.push_back(std::move(*document));
  }
  return references;
}

// The UUID has to be set before send(), because the file references are signed for it. ItemVersion
// keeps the default of VaultItem, and that value is signed as well.
Result<protocol::UpdateVaultItemsResponse> CreateVaultItem(API& api, const DecryptedVault& vault,
                                                           std::string_view templateUUID, const DecOverview& overview,
                                                           std::string_view details) {
  protocol::VaultItem item;
  QZ_ASSIGN_OR_RETURN(auto uuid, uuid::New());
  item.UUID = uuid.Short();
  item.TemplateUuid = templateUUID;
  item.CreatedAt = item.UpdatedAt = api.Now();
  item.EncryptedBy = vault.Key.kid;
  QZ_RETURN_IF_ERROR(SetOverview(item, vault.Key, overview));
  QZ_RETURN_IF_ERROR(SetDetails(item, vault.Key, details));
  return send(api, vault, std::move(item));
}

// Takes the item by value, so the caller's copy keeps its old time and references. Nothing is
// sealed again here: the overview and details must already be encrypted with vault.Key, which
// EncryptedBy then names. ItemVersion is sent as given.
Result<protocol::UpdateVaultItemsResponse> UpdateVaultItem(API& api, const DecryptedVault& vault,
                                                           protocol::VaultItem item) {
  item.UpdatedAt = api.Now();
  item.EncryptedBy = vault.Key.kid;
  return send(api, vault, std::move(item));
}

// Reports one refusal, the first in the container's order, even when several items failed. With no
// failed item the code is 0, so the result describes a refusal only if FailedItems has an entry.
Error FailedItemError(const protocol::UpdateVaultItemsResponse& reply) {
  const int code = reply.FailedItems.empty() ? 0 : reply.FailedItems.begin()->second;
  return Error::Qz(code, protocol::MessageForCode(code));
}

}  // namespace qz::client
