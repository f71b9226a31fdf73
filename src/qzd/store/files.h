// Uploaded files: the rows that say whose a file is and which key signs the
// references to it, and which items refer to each. The bytes themselves lie
// in the server's file folder (qzd/files), named by the file's ID, which
// the server made, or in the database itself as numbered chunks (so that
// every qzd sharing a PostgreSQL database sees them without a shared
// volume); a file's chunks go with its row.
//
// An item's references go with the item, and so with its vault and with a
// deleted user's vaults. A file that no item refers to any more, or that no
// item has referred to within a while of its upload, is to be collected
// (files/file_collector.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store {

struct FileRecord {
  std::string id;  // the server's, 26 characters of lower-case base32
  std::string accountUUID;
  std::string uploaderUUID;
  uint64_t size = 0;            // bytes, as uploaded (encrypted by the client)
  std::string signingKeyJSON;   // SymmetricKey that signs references to the file
  int64_t createdAt = 0;

  bool operator==(const FileRecord&) const = default;
};

class FileReads {
 public:
  virtual ~FileReads() = default;

  // The file with this ID in the account; no value when the account has
  // none of that ID (also when another account has).
  virtual Result<std::optional<FileRecord>> FindFile(std::string_view accountUUID, std::string_view id) = 0;
  // The bytes of all the account's files, referred to or not; 0 for an
  // account without files.
  virtual Result<uint64_t> AccountFileBytes(std::string_view accountUUID) = 0;
  // How many files every account holds, and their bytes.
  virtual Result<std::pair<uint64_t, uint64_t>> CountFiles() = 0;
  // Files of every account that no item refers to and that either an item
  // referred to once or were uploaded at or before `uploadedBy`: at most
  // `limit` of them, oldest upload first; empty when there are none.
  virtual Result<std::vector<FileRecord>> ListUnreferencedFiles(int64_t uploadedBy, int limit) = 0;
  // Chunk `index` (from 0) of the bytes of the file kept in the database;
  // no value past its last chunk, or for a file kept in a folder.
  virtual Result<std::optional<Bytes>> FindFileChunk(std::string_view id, int64_t index) = 0;
};

class FileWrites {
 public:
  virtual ~FileWrites() = default;

  // Fails when a file of that ID exists.
  virtual Status InsertFile(const FileRecord& file) = 0;
  // Stores chunk `index` of the bytes of the file `id`, kept in the
  // database. The file's row must exist by the end of the transaction.
  // Fails when that chunk exists.
  virtual Status InsertFileChunk(std::string_view id, int64_t index, std::string_view bytes) = 0;
  // Makes `fileIDs` the files the item refers to, in place of those it
  // referred to before, and marks each as once referred to. Fails when the
  // item or one of the files does not exist.
  virtual Status SetItemFileReferences(std::string_view vaultUUID, std::string_view itemUUID,
                                       const std::vector<std::string>& fileIDs) = 0;
  // Deletes the file's row, and its chunks, unless an item refers to it;
  // whether it did (false also for a file that does not exist).
  virtual Result<bool> DeleteUnreferencedFile(std::string_view id) = 0;
};

}  // namespace qz::qzd::store
