/*
 * Opens a file for upload and hands out its bytes in order. Open takes the descriptor first and
 * checks type and size through it, so the checks concern the very file that Read later uses, even
 * if the path is replaced meanwhile. The object owns the descriptor and closes it when destroyed.
 */
#include "qz/client/document/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qz::client::document {
namespace {

std::unexpected<Error> failWithErrno(const std::string& what, const std::string& path) {
  return Fail(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

// Without a "/" rfind gives npos, and adding 1 wraps to 0, so "a.txt" comes back whole; "dir/"
// gives an empty name.
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

Result<std::unique_ptr<PlainFile>> PlainFile::Open(const std::string& path) {
  // O_NONBLOCK keeps a named pipe from holding the open; it is refused below.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failWithErrno("open", path);
  // Owning the descriptor from here on lets each later error return close it.
  std::unique_ptr<PlainFile> file(new PlainFile(fd, 0, FileNameOf(path), path));
  struct stat info {};
  if (fstat(fd, &info) != 0) return failWithErrno("stat", path);
  if (!S_ISREG(info.st_mode)) return Fail("open " + path + ": not a regular file");
  uint64_t size = static_cast<uint64_t>(info.st_size);
  if (size > kMaxDocumentBytes)
    return Fail("open " + path + ": the file is too large for a document (" + std::to_string(size) +
                " bytes); a document holds at most " + std::to_string(kMaxDocumentBytes) + " bytes");
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return failWithErrno("open", path);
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

}  // namespace qz::client::document
