// Uploaded files: the rows that say whose a file is and which key signs the
// references to it. The bytes themselves lie in the server's file folder
// (qzd/files), named by the file's ID, which the server made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::qzd::store {

struct FileRecord {
  std::string id;  // the server's, 26 characters of lower-case base32
  std::string accountUUID;
  std::string uploaderUUID;
  uint64_t size = 0;            // bytes, as uploaded (encrypted by the client)
  std::string signingKeyJson;   // SymmetricKey that signs references to the file
  int64_t createdAt = 0;

  bool operator==(const FileRecord&) const = default;
};

class FileReads {
 public:
  virtual ~FileReads() = default;

  // The file with this ID in the account; no value when the account has
  // none of that ID (also when another account has).
  virtual Result<std::optional<FileRecord>> FindFile(std::string_view accountUUID, std::string_view id) = 0;
};

class FileWrites {
 public:
  virtual ~FileWrites() = default;

  // Fails when a file of that ID exists.
  virtual Status InsertFile(const FileRecord& file) = 0;
};

}  // namespace qz::qzd::store
