// Uploaded files kept in the database, as chunks of kFileChunkBytes
// (store/files.h), so that every qzd sharing a PostgreSQL database serves
// every file without a shared volume. An upload is read from its spooled
// file and written a chunk at a time in the request's transaction; a
// download is read a chunk at a time, in the request's read transaction,
// into an unnamed temporary file that the reply then sends. Neither holds
// a whole file in memory.
//
// Uploads still arrive in a folder of this machine: a private folder made
// for this process, or the one named, which no other process needs to
// see. Losing what is there loses only uploads not yet kept.
#pragma once

#include <cstddef>
#include <string>

#include "qzd/files/file_storage.h"

namespace qz::qzd::files {

inline constexpr size_t kFileChunkBytes = size_t{1} << 20;

class DatabaseFiles final : public FileStorage {
 public:
  // Uploads arrive in `incoming` (made 0700 when missing), or, when empty,
  // in a new private folder under $TMPDIR (or /tmp), removed again with
  // the object.
  static Result<DatabaseFiles> Open(std::string incoming);
  DatabaseFiles(DatabaseFiles&& other) noexcept;
  DatabaseFiles& operator=(DatabaseFiles&&) = delete;
  ~DatabaseFiles() override;

  std::string Incoming() const override { return incoming_; }
  Status Keep(store::Tx& tx, const std::string& upload, std::string_view id) const override;
  Status Write(store::Tx& tx, std::string_view id, std::string_view bytes) const override;
  Result<std::shared_ptr<const FileBody>> OpenFile(store::ReadTx& tx, std::string_view id) const override;
  void Remove(std::string_view) const override {}

 private:
  DatabaseFiles(std::string incoming, bool own) : incoming_(std::move(incoming)), own_(own) {}

  std::string incoming_;
  bool own_;  // made here, and removed with the object
};

// Writes the bytes of the open file `fd`, from its start, as the chunks of
// the file `id`, reading them a chunk at a time.
Status WriteFileChunks(store::FileWrites& tx, int fd, std::string_view id);

}  // namespace qz::qzd::files
