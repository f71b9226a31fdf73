#include "qz/fs/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

#include "qz/uuid/uuid.h"

namespace qz::fs {
namespace {

std::unexpected<Error> SystemError(std::string_view op, const std::string& path, int err) {
  return Fail(std::string(op) + " " + path + ": " + std::strerror(err));
}

// Where a write to the path lands: the target of a symbolic link, so that a
// linked file is updated and the link kept; the path itself otherwise (a
// dangling link included).
std::string writeTarget(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  return ec ? path : target.string();
}

}  // namespace

namespace {

struct temporaryFile {
  int fd;
  std::string name;
};

// Creates a new temporary file beside `path` with exactly `mode`.
Result<temporaryFile> createTemporaryBeside(const std::string& path, mode_t mode) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A random name, so that concurrent writers never share a temporary file.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    auto id = uuid::New();
    if (!id) return Fail(id.error());
    tmp = dir + "." + base + ".tmp-" + id->Short();
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return SystemError("open", tmp, errno);
  }
  if (fd < 0) return SystemError("open", tmp, EEXIST);
  // The umask may have narrowed the mode; the file gets exactly `mode`.
  fchmod(fd, mode);
  return temporaryFile{fd, tmp};
}

Status writeAll(int fd, std::string_view content, const std::string& name) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("write", name, errno);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

// Syncs and closes the file; on any failure, removes it.
Status finish(const temporaryFile& file, Status written) {
  if (written && fsync(file.fd) != 0) written = SystemError("write", file.name, errno);
  if (close(file.fd) != 0 && written) written = SystemError("write", file.name, errno);
  if (!written) unlink(file.name.c_str());
  return written;
}

// Writes the content to a new temporary file beside `path`, created with
// exactly `mode` and synced, and returns its name.
Result<std::string> writeTemporaryBeside(const std::string& path, std::string_view content, mode_t mode) {
  QZ_ASSIGN_OR_RETURN(temporaryFile file, createTemporaryBeside(path, mode));
  QZ_RETURN_IF_ERROR(finish(file, writeAll(file.fd, content, file.name)));
  return file.name;
}

}  // namespace

Status WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode) {
  QZ_ASSIGN_OR_RETURN(auto file, FileReplacement::Create(path, mode));
  QZ_RETURN_IF_ERROR(file->Append(content));
  return file->Commit();
}

Result<std::unique_ptr<FileReplacement>> FileReplacement::Create(const std::string& linkOrPath, mode_t mode) {
  const std::string path = writeTarget(linkOrPath);
  QZ_ASSIGN_OR_RETURN(temporaryFile file, createTemporaryBeside(path, mode));
  return std::unique_ptr<FileReplacement>(new FileReplacement(file.fd, file.name, path));
}

FileReplacement::~FileReplacement() {
  if (fd_ < 0) return;
  close(fd_);
  unlink(temporary_.c_str());
}

Status FileReplacement::Append(std::string_view bytes) {
  if (fd_ < 0) return Fail("write " + temporary_ + ": already closed");
  return writeAll(fd_, bytes, temporary_);
}

Status FileReplacement::Commit() {
  if (fd_ < 0) return Fail("write " + temporary_ + ": already closed");
  temporaryFile file{fd_, temporary_};
  fd_ = -1;
  QZ_RETURN_IF_ERROR(finish(file, {}));
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    int err = errno;
    unlink(temporary_.c_str());
    return SystemError("rename", path_, err);
  }
  return {};
}

Result<bool> CreateFileAtomic(const std::string& path, std::string_view content, mode_t mode) {
  QZ_ASSIGN_OR_RETURN(std::string tmp, writeTemporaryBeside(path, content, mode));
  // link() never replaces an existing name, so the first writer wins and
  // every later one learns that it lost.
  int err = link(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
  unlink(tmp.c_str());
  if (err == EEXIST) return false;
  if (err != 0) return SystemError("link", path, err);
  return true;
}

namespace {

// Up to `maxBytes` of a regular file; with `whole`, a longer file is an
// error rather than cut short.
Result<std::string> readRegularFile(const std::string& path, size_t maxBytes, bool whole) {
  // Non-blocking, so that opening a named pipe does not wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemError("open", path, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return SystemError("stat", path, err);
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    return SystemError("read", path, EISDIR);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return Fail("read " + path + ": not a regular file");
  }
  std::string out;
  char buf[16384];
  // One byte past the limit tells a file that is too long.
  size_t wanted = whole && maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
  while (out.size() < wanted) {
    ssize_t n = read(fd, buf, std::min(sizeof buf, wanted - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      return SystemError("read", path, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (out.size() > maxBytes)
    return Fail("read " + path + ": file is larger than " + std::to_string(maxBytes) + " bytes");
  return out;
}

}  // namespace

Result<std::string> ReadFile(const std::string& path, size_t maxBytes) {
  return readRegularFile(path, maxBytes, true);
}

Result<std::string> ReadFileHead(const std::string& path, size_t maxBytes) {
  return readRegularFile(path, maxBytes, false);
}

Status MakeDirs(const std::string& path, mode_t mode) {
  if (path.empty()) return {};
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return SystemError("mkdir", partial, errno);
  }
  return {};
}

std::optional<uint64_t> FreeBytes(const std::string& folder) {
  struct statvfs disk {};
  if (statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
  return static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
}

}  // namespace qz::fs
