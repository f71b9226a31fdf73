/*
 * Moves file bytes between open descriptors and numbered chunks in the database. Keep and Write
 * cut the bytes into chunks counted from index 0, and OpenFile joins them again by asking for
 * rising indexes until one is missing, so the numbering must have no gaps. The object's own state
 * is the folder where uploads arrive and whether it has to delete that folder.
 */
#include "qzd/files/database_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qz::qzd::files {
namespace {

std::unexpected<Error> fileError(std::string_view what, std::string_view id) {
  return Fail("file " + std::string(id) + ": cannot " + std::string(what) + ": " + std::strerror(errno));
}

// Reads up to `want` bytes at `offset`, fewer only at the end of the file.
Result<size_t> readFull(int fd, uint64_t offset, char* into, size_t want) {
  size_t got = 0;
  while (got < want) {
    // A read may stop short: after 300 of 1000 bytes, the next one asks for 700 at offset + 300.
    // The descriptor's own position is neither used nor moved.
    ssize_t n = pread(fd, into + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

Status writeFull(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(std::string("cannot write: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Writes the chunks of the file `id` to `fd` in order; how many bytes.
Result<uint64_t> copyChunks(store::ReadTx& tx, std::string_view id, int fd) {
  uint64_t size = 0;
  for (int64_t index = 0;; ++index) {
    QZ_ASSIGN_OR_RETURN(std::optional<Bytes> chunk, tx.FindFileChunk(id, index));
    // The first missing index marks the end, so an ID without chunks gives size 0, not an error.
    if (!chunk) return size;
    QZ_RETURN_IF_ERROR(writeFull(fd, *chunk));
    size += chunk->size();
  }
}

}  // namespace

FileBody::~FileBody() {
  if (fd_ >= 0) close(fd_);
}

bool IsFileID(std::string_view text) {
  if (text.size() != 26) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'))) return false;
  return true;
}

Result<DatabaseFiles> DatabaseFiles::Open(std::string incoming) {
  if (!incoming.empty()) {
    // A folder that already exists is used as it is; own_ stays false, so it outlives the object.
    if (mkdir(incoming.c_str(), 0700) != 0 && errno != EEXIST)
      return Fail("cannot make the upload folder " + incoming + ": " + std::strerror(errno));
    return DatabaseFiles(std::move(incoming), false);
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qzd-uploads-XXXXXX";
  // Replaces the X's in place, so from here on pattern holds the real path.
  if (!mkdtemp(pattern.data())) return Fail("cannot make a folder for uploads: " + std::string(std::strerror(errno)));
  return DatabaseFiles(std::move(pattern), true);
}

DatabaseFiles::DatabaseFiles(DatabaseFiles&& other) noexcept
    : incoming_(std::move(other.incoming_)), own_(other.own_) {
  // Otherwise the moved-from object would delete the folder that the new one uses.
  other.own_ = false;
}

DatabaseFiles::~DatabaseFiles() {
  std::error_code ignored;
  if (own_) std::filesystem::remove_all(incoming_, ignored);
}

Status WriteFileChunks(store::FileWrites& tx, int fd, std::string_view id) {
  std::string chunk(kFileChunkBytes, '\0');
  for (int64_t index = 0;; ++index) {
    QZ_ASSIGN_OR_RETURN(size_t got, readFull(fd, static_cast<uint64_t>(index) * chunk.size(), chunk.data(), chunk.size()));
    // An empty file has no chunks.
    if (got == 0) return {};
    QZ_RETURN_IF_ERROR(tx.InsertFileChunk(id, index, std::string_view(chunk).substr(0, got)));
    // A short chunk can only be the last. A file of 2.5 MiB gives two full chunks and a half one,
    // and ends here; one of exactly 2 MiB needs a third read, which gets nothing.
    if (got < chunk.size()) return {};
  }
}

Status DatabaseFiles::Keep(store::Tx& tx, const std::string& upload, std::string_view id) const {
  int fd = open(upload.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fileError("read the upload", id);
  Status written = WriteFileChunks(tx, fd, id);
  close(fd);
  return written;
}

Status DatabaseFiles::Write(store::Tx& tx, std::string_view id, std::string_view bytes) const {
  for (int64_t index = 0; !bytes.empty(); ++index) {
    std::string_view chunk = bytes.substr(0, kFileChunkBytes);
    QZ_RETURN_IF_ERROR(tx.InsertFileChunk(id, index, chunk));
    bytes.remove_prefix(chunk.size());
  }
  return {};
}

Result<std::shared_ptr<const FileBody>> DatabaseFiles::OpenFile(store::ReadTx& tx, std::string_view id) const {
  // Unnamed: nothing is left behind, whatever happens to this process.
  int fd = open(incoming_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return fileError("make room for sending", id);
  auto copied = copyChunks(tx, id, fd);
  if (!copied) {
    // No FileBody owns the descriptor yet, so it is closed by hand.
    close(fd);
    return std::unexpected(copied.error());
  }
  // The FileBody closes fd from now on. The copying left its position at the end, so a reader must
  // give offsets or seek first.
  return std::make_shared<const FileBody>(fd, *copied);
}

}  // namespace qz::qzd::files
