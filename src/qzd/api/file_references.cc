/*
 * Checks an item's file references against the account's files, and records which files the item
 * names. The check stops at the first reference that fails; an item without references passes.
 */
#include "qzd/api/file_references.h"

#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/protocol/file_reference.h"
#include "qzd/api/error_reply.h"

namespace qz::qzd::api {

Status CheckFileReferences(store::ReadTx& tx, std::string_view accountUUID, const protocol::VaultItem& item) {
  for (const auto& reference : item.FileReferences) {
    QZ_ASSIGN_OR_RETURN(auto file, tx.FindFile(accountUUID, reference.FileID));
    bool signedByFile = false;
    if (file) {
      QZ_ASSIGN_OR_RETURN(auto key, json::Decode<crypto::SymmetricKey>(file->signingKeyJson));
      signedByFile = protocol::IsSignedFileReference(reference, file->id, key, item.UUID, item.ItemVersion);
    }
    if (!signedByFile) return Refuse(403, "An item refers to a file it may not use.");
  }
  return {};
}

Status RecordFileReferences(store::Tx& tx, std::string_view vaultUUID, const protocol::VaultItem& item) {
  std::vector<std::string> fileIDs;
  // An item without references still passes on its empty list, so the files recorded for it
  // earlier are replaced by none.
  for (const auto& reference : item.FileReferences) fileIDs.push_back(reference.FileID);
  return tx.SetItemFileReferences(vaultUUID, item.UUID, fileIDs);
}

}  // namespace qz::qzd::api
