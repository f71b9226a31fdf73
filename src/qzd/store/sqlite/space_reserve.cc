#include "qzd/store/sqlite/space_reserve.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "qz/fs/file.h"

namespace qz::qzd::store::sqlite {
namespace {

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}


// Allocates the file's blocks: with fallocate where the filesystem has it,
// else by writing zeros (a sparse file would hold no room).
bool allocate(int fd, uint64_t bytes) {
  int rc = posix_fallocate(fd, 0, static_cast<off_t>(bytes));
  if (rc == 0) return true;
  if (rc != EOPNOTSUPP && rc != EINVAL) return false;
  const std::vector<char> zeros(64 << 10, 0);
  for (uint64_t written = 0; written < bytes;) {
    ssize_t n = ::write(fd, zeros.data(), static_cast<size_t>(std::min<uint64_t>(zeros.size(), bytes - written)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<uint64_t>(n);
  }
  return fsync(fd) == 0;
}

}  // namespace

bool SpaceReserve::Remake() {
  std::lock_guard lock(mutex_);
  if (held_) return true;
  // With less room than twice the reserve, taking it would leave the disk
  // as full as when it was given back: the next write would give it back
  // again.
  if (fs::FreeBytes(folderOf(path_)).value_or(0) < 2 * kBytes) return false;
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool made = allocate(fd, kBytes);
  ::close(fd);
  if (!made) {
    ::unlink(path_.c_str());
    return false;
  }
  held_ = true;
  return true;
}

bool SpaceReserve::Release() {
  std::lock_guard lock(mutex_);
  bool had = held_;
  ::unlink(path_.c_str());
  held_ = false;
  return had;
}

bool SpaceReserve::Held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

}  // namespace qz::qzd::store::sqlite
