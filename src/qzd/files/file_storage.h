// Where the bytes of uploaded files are kept: a folder of this machine
// (file_folder.h), the default with SQLite, or the database itself
// (database_files.h), which every qzd sharing a PostgreSQL database sees.
// Either way uploads arrive in a folder of this machine first (Incoming),
// and an upload there is safe to lose: nothing refers to it until the
// transaction that keeps it commits.
//
// Keeping and reading happen in the request's transaction; bytes kept
// outside the database are undone or removed by the caller with Remove,
// bytes in the database go with the transaction or the file's row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qzd/store/store.h"

namespace qz::qzd::files {

// A stored file open for reading, with its size: what a download sends, a
// piece at a time. Closes the file.
class FileBody {
 public:
  FileBody(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileBody();
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  int Fd() const { return fd_; }
  uint64_t Size() const { return size_; }

 private:
  int fd_;
  uint64_t size_;
};

class FileStorage {
 public:
  virtual ~FileStorage() = default;

  // Where uploads are written while they arrive.
  virtual std::string Incoming() const = 0;

  // Keeps an upload (a file in Incoming()) as the file `id`. The upload
  // itself stays, so that a transaction that is run again can keep it
  // again, and whoever spooled it removes it.
  virtual Status Keep(store::Tx& tx, const std::string& upload, std::string_view id) const = 0;
  // Keeps bytes as the file `id` (an upload that arrived in memory).
  virtual Status Write(store::Tx& tx, std::string_view id, std::string_view bytes) const = 0;
  // The file `id` open for reading, with its size.
  virtual Result<std::shared_ptr<const FileBody>> OpenFile(store::ReadTx& tx, std::string_view id) const = 0;
  // Removes the bytes of the file `id` kept outside the database (once its
  // row is gone, or when the transaction that kept them did not commit); a
  // missing file is no error. Bytes in the database go with their row.
  virtual void Remove(std::string_view id) const = 0;
};

// Whether the text has the form of a file ID the server makes: 26
// characters of lower-case base32.
bool IsFileID(std::string_view text);

}  // namespace qz::qzd::files
