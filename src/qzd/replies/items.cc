/*
 * Turns stored item rows into protocol items and back. Plain members are copied across, while the
 * file references and the encrypted overview and details are kept as JSON text, decoded on reading
 * and encoded on writing.
 */
#include "qzd/replies/items.h"

#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qzd/replies/time.h"

namespace qz::qzd::replies {

Result<protocol::VaultItem> VaultItemOf(const store::ItemRecord& r) {
  protocol::VaultItem item;
  item.UUID = r.uuid;
  item.TemplateUuid = r.templateUUID;
  item.FaveIndex = r.faveIndex;
  item.Scope = r.scope;
  item.Trashed = r.trashed;
  item.CreatedAt = TimeOf(r.createdAt);
  item.UpdatedAt = TimeOf(r.updatedAt);
  item.ChangerUuid = r.changerUUID;
  item.ItemVersion = r.itemVersion;
  item.EncryptedBy = r.encryptedBy;
  // Text that is not valid JSON, or does not fit the member, fails the whole item.
  QZ_ASSIGN_OR_RETURN(auto references, json::Parse(r.fileReferencesJSON));
  QZ_RETURN_IF_ERROR(json::ReadValue(references, item.FileReferences, "fileReferences"));
  QZ_ASSIGN_OR_RETURN(item.EncOverview, json::Decode<crypto::jwk::JwkMessage>(r.encOverviewJSON));
  // Empty text is no JSON value and could not be decoded; without details the member stays unset.
  if (!r.encDetailsJSON.empty()) {
    QZ_ASSIGN_OR_RETURN(auto details, json::Decode<crypto::jwk::JwkMessage>(r.encDetailsJSON));
    item.EncDetails = std::move(details);
  }
  return item;
}

// Leaves createdAt, updatedAt and changerUUID unset but copies itemVersion as sent, so a caller
// that assigns its own version must do so after this call.
store::ItemRecord ItemRecordOf(std::string_view vaultUUID, const protocol::VaultItem& item) {
  store::ItemRecord r;
  r.vaultUUID = vaultUUID;
  r.uuid = item.UUID;
  r.templateUUID = item.TemplateUuid;
  r.faveIndex = item.FaveIndex;
  r.scope = item.Scope;
  r.trashed = item.Trashed;
  r.itemVersion = item.ItemVersion;
  r.encryptedBy = item.EncryptedBy;
  r.fileReferencesJSON = json::Encode(item.FileReferences);
  r.encOverviewJSON = json::Encode(item.EncOverview);
  r.encDetailsJSON = item.EncDetails ? json::Encode(*item.EncDetails) : "";
  return r;
}

}  // namespace qz::qzd::replies
