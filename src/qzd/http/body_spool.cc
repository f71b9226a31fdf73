/*
 * Collects a body in a uniquely named file: Create makes it, Append adds to it, and Finish closes
 * it and gives up the path. A descriptor of -1 records that Finish has run, so Append must not
 * follow it.
 */
#include "qzd/http/body_spool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qz::qzd::http {
namespace {

// The error of a failed system call on the file, of the kind kNoSpace when
// the disk is full.
std::unexpected<Error> fileError(std::string_view what) {
  int error = errno;
  return std::unexpected(Error(std::string(what) + ": " + std::strerror(error),
                               error == ENOSPC || error == EDQUOT ? ErrorKind::kNoSpace : ErrorKind::kFailure));
}

}  // namespace

Result<std::unique_ptr<BodySpool>> BodySpool::Create(const std::string& folder) {
  std::string pattern = folder + "/upload-XXXXXX";
  // mkostemp writes the chosen name over the X's, so it needs a writable buffer ending in a null
  // byte.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  // mkostemp makes the file with permission 0600.
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return fileError("cannot make an upload file");
  return std::unique_ptr<BodySpool>(new BodySpool(fd, std::string(path.data())));
}

BodySpool::~BodySpool() {
  // After Finish the file is either the caller's or already removed, so it is left alone.
  if (fd_ >= 0) {
    close(fd_);
    unlink(path_.c_str());
  }
}

Status BodySpool::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fileError("cannot write an upload file");
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    size_ += static_cast<uint64_t>(n);
  }
  return {};
}

Result<std::string> BodySpool::Finish() {
  int fd = fd_;
  // Cleared before close, so that the destructor does not close the descriptor again even when
  // close fails.
  fd_ = -1;
  if (close(fd) != 0) {
    auto error = fileError("cannot write an upload file");
    unlink(path_.c_str());
    return error;
  }
  return std::move(path_);
}

}  // namespace qz::qzd::http
