/*
 * Supplies both local ends of a document transfer: a checked input file read from front to back,
 * and a nameless scratch file that grows by appends and is read back by position. Each object owns
 * one descriptor, from its factory function to its destructor. Failed system calls are reported
 * with the errno text, while an interrupted read or write is tried again.
 */
#include "qz/client/document_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qz/client/identity.h"

namespace qz::client {
namespace {

std::unexpected<Error> failWithErrno(const std::string& what, const std::string& path) {
  return Fail(what + " " + path + ": " + std::strerror(errno));
}

std::unexpected<Error> spoolError(std::string_view what) {
  return Fail("temporary file: cannot " + std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

// For a path without "/", npos + 1 wraps to 0, which keeps the whole path.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

Result<std::unique_ptr<PlainFile>> PlainFile::Open(const std::string& path) {
  // O_NONBLOCK keeps a named pipe from holding the open; it is refused below.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failWithErrno("open", path);
  std::unique_ptr<PlainFile> file(new PlainFile(fd, 0, FileNameOf(path), path));
  struct stat info {};
  if (fstat(fd, &info) != 0) return failWithErrno("stat", path);
  if (!S_ISREG(info.st_mode)) return Fail("open " + path + ": not a regular file");
  uint64_t size = static_cast<uint64_t>(info.st_size);
  // The limit works out at 4294967279: with the 16 tag bytes that makes 4294967295, the largest
  // uint32_t, so the casts to uint32_t in Upload lose nothing.
  if (size > kMaxDocumentBytes)
    return Fail("open " + path + ": the file is too large for a document (" + std::to_string(size) +
                " bytes); a document holds at most " + std::to_string(kMaxDocumentBytes) + " bytes");
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return failWithErrno("open", path);
  // The size stays fixed from here on; the upload compares the bytes it reads with it to notice a
  // file that grows or shrinks.
  file->size_ = size;
  return file;
}

PlainFile::~PlainFile() { close(fd_); }

Result<size_t> PlainFile::Read(char* buffer, size_t size) {
  while (true) {
    ssize_t n = read(fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return failWithErrno("read", path_);
  }
}

Result<std::unique_ptr<SpoolFile>> SpoolFile::Create() {
  std::string pattern = SystemTempDir() + "/qz-document-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  // mkostemp makes the file with permission 0600.
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return spoolError("create");
  // The open descriptor keeps the data alive after the name is gone.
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
    size_ += static_cast<uint64_t>(n);
  }
  return {};
}

Status SpoolFile::ReadAt(uint64_t offset, char* buffer, size_t size) const {
  while (size > 0) {
    ssize_t n = pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return spoolError("read");
    // An early end of file is an error, not a short result, because the caller decrypts the whole
    // buffer.
    if (n == 0) return Fail("temporary file: shorter than written");
    buffer += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return {};
}

}  // namespace qz::client
