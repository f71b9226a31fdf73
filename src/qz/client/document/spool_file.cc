/*
 * Keeps bytes in a temporary file that is reached through its descriptor alone. Create unlinks the
 * name while the descriptor stays open, so the storage lasts until the destructor closes it.
 * Append writes at size_ and ReadAt reads at the caller's offset, both by position, so the two can
 * be mixed without disturbing a file offset.
 */
#include "qz/client/document/spool_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace qz::client::document {
namespace {

std::unexpected<Error> spoolError(std::string_view what) {
  return Fail("temporary file: cannot " + std::string(what) + ": " + std::strerror(errno));
}

std::string tempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

}  // namespace

Result<std::unique_ptr<SpoolFile>> SpoolFile::Create() {
  std::string pattern = tempFolder() + "/qz-document-XXXXXX";
  // mkostemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  // mkostemp makes the file with permission 0600.
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return spoolError("create");
  unlink(path.data());
  return std::unique_ptr<SpoolFile>(new SpoolFile(fd));
}

SpoolFile::~SpoolFile() { close(fd_); }

Status SpoolFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return spoolError("write");
    bytes.remove_prefix(static_cast<size_t>(n));
    // A short write moves size_ by what was written: if 4 of 10 bytes went out, the next pass
    // writes the other 6 right behind them.
    size_ += static_cast<uint64_t>(n);
  }
  return {};
}

Status SpoolFile::ReadAt(uint64_t offset, char* buffer, size_t size) const {
  while (size > 0) {
    ssize_t n = pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return spoolError("read");
    if (n == 0) return Fail("temporary file: shorter than written");
    buffer += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return {};
}

}  // namespace qz::client::document
