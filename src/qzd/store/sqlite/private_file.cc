#include "qzd/store/sqlite/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qz::qzd::store::sqlite {
namespace {

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Refuses the file when the group or others may use it; a missing file is
// fine.
Status checkPrivate(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return Fail("cannot inspect " + path + ": " + std::strerror(errno));
  }
  if ((st.st_mode & kOthersBits) == 0) return {};
  return Fail("the database file " + path + " is open to other users (mode " + octal(st.st_mode) +
              "); make it private with: chmod 600 " + path);
}

}  // namespace

Status MakeDatabaseFilePrivate(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    // The umask may only take bits away; make sure no group or other bit is
    // left either way.
    if (::chmod(path.c_str(), 0600) != 0) return Fail("cannot make " + path + " private: " + std::strerror(errno));
  } else if (errno != EEXIST) {
    return Fail("cannot create the database file " + path + ": " + std::strerror(errno));
  }
  for (const char* suffix : {"", "-wal", "-shm"}) QZ_RETURN_IF_ERROR(checkPrivate(path + suffix));
  return {};
}

}  // namespace qz::qzd::store::sqlite
