#include "qzd/api/sent_item.h"

#include <cctype>
#include <set>
#include <string>

#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/protocol/file_reference.h"
#include "qzd/api/error_reply.h"
#include "qzd/files/file_folder.h"

namespace qz::qzd::api {
namespace {

constexpr size_t kMaxIdentifier = 64;

// Item UUIDs name items in request paths, so they are kept to letters,
// digits, "-" and "_".
bool isIdentifier(std::string_view text) {
  if (text.empty() || text.size() > kMaxIdentifier) return false;
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
  return true;
}

bool isSealed(const crypto::jwk::JwkMessage& message) { return !message.data.empty() && !message.iv.empty(); }

Status check(const protocol::VaultItem& item) {
  if (!isIdentifier(item.UUID)) return BadRequest("An item's uuid is missing or malformed.");
  if (!isIdentifier(item.TemplateUuid)) return BadRequest("An item's templateUuid is missing or malformed.");
  if (item.Trashed != "" && item.Trashed != protocol::kTrashedYes && item.Trashed != protocol::kTrashedNo)
    return BadRequest("An item's trashed value must be Y or N.");
  if (!isSealed(item.EncOverview) || !item.EncDetails || !isSealed(*item.EncDetails))
    return BadRequest("An item must carry its encrypted overview and details.");
  // Whose file a reference names, and whether it may, is for
  // CheckFileReferences; here only its form.
  for (const auto& reference : item.FileReferences)
    if (!files::IsFileID(reference.FileID) || reference.Signature.empty())
      return BadRequest("An item's file reference is malformed.");
  return {};
}

}  // namespace

Result<std::vector<protocol::VaultItem>> ReadSentItems(std::string_view plaintext) {
  auto value = json::Parse(plaintext);
  std::vector<protocol::VaultItem> items;
  if (!value || !value->is_array() || !json::ReadValue(*value, items, "items"))
    return BadRequest("Bad request. The item JSON passed is not valid.");
  std::set<std::string> seen;
  for (const auto& item : items) {
    QZ_RETURN_IF_ERROR(check(item));
    if (!seen.insert(item.UUID).second) return BadRequest("An item is sent twice.");
  }
  return items;
}

Status CheckFileReferences(store::ReadTx& tx, std::string_view accountUUID, const protocol::VaultItem& item) {
  for (const auto& reference : item.FileReferences) {
    QZ_ASSIGN_OR_RETURN(auto file, tx.FindFile(accountUUID, reference.FileID));
    bool signedByFile = false;
    if (file) {
      QZ_ASSIGN_OR_RETURN(auto key, json::Decode<crypto::SymmetricKey>(file->signingKeyJSON));
      signedByFile = protocol::IsSignedFileReference(reference, file->id, key, item.UUID, item.ItemVersion);
    }
    if (!signedByFile) return Refuse(403, "An item refers to a file it may not use.");
  }
  return {};
}

Status RecordFileReferences(store::Tx& tx, std::string_view vaultUUID, const protocol::VaultItem& item) {
  std::vector<std::string> fileIDs;
  for (const auto& reference : item.FileReferences) fileIDs.push_back(reference.FileID);
  return tx.SetItemFileReferences(vaultUUID, item.UUID, fileIDs);
}

}  // namespace qz::qzd::api
