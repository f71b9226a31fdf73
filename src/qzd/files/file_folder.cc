/*
 * Stores each file under its ID in one folder, with the file system doing the work that chunks
 * would do in a database. Every operation on a file gets its path from pathOf, which refuses text
 * that is not an ID. Keep links a finished upload into place, while Write creates the file itself
 * and removes it again on failure.
 */
#include "qzd/files/file_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qz::qzd::files {
namespace {

Status makeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return Fail("cannot make the file folder " + path + ": " + std::strerror(errno));
}

// Of the kind kNoSpace when the disk is full, which the client is told.
std::unexpected<Error> fileError(std::string_view what, std::string_view id) {
  // Saved first, because building the message may change errno.
  int error = errno;
  return std::unexpected(Error("file " + std::string(id) + ": cannot " + std::string(what) + ": " + std::strerror(error),
                               error == ENOSPC || error == EDQUOT ? ErrorKind::kNoSpace : ErrorKind::kFailure));
}

}  // namespace

Result<FileFolder> FileFolder::Open(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  QZ_RETURN_IF_ERROR(makeFolder(path));
  FileFolder folder(std::move(path));
  QZ_RETURN_IF_ERROR(makeFolder(folder.Incoming()));
  return folder;
}

Result<std::string> FileFolder::pathOf(std::string_view id) const {
  // IDs come from the store, where only the server puts them; the check
  // keeps any other text from naming a path.
  if (!IsFileID(id)) return Fail("not a file ID");
  return path_ + "/" + std::string(id);
}

Status FileFolder::Keep(store::Tx&, const std::string& upload, std::string_view id) const {
  QZ_ASSIGN_OR_RETURN(std::string path, pathOf(id));
  // link fails if the name is taken, so a stored file is never replaced.
  if (link(upload.c_str(), path.c_str()) != 0) return fileError("keep the upload", id);
  return {};
}

Status FileFolder::Write(store::Tx&, std::string_view id, std::string_view bytes) const {
  QZ_ASSIGN_OR_RETURN(std::string path, pathOf(id));
  // O_EXCL makes an existing ID an error, so the unlinks below can only remove a file that this
  // call made.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fileError("write", id);
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The error is built before close and unlink, either of which may change errno.
      auto error = fileError("write", id);
      close(fd);
      unlink(path.c_str());
      return error;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // Some file systems report a failed write only at close, so the file counts as written only once
  // this succeeds.
  if (close(fd) != 0) {
    auto error = fileError("write", id);
    unlink(path.c_str());
    return error;
  }
  return {};
}

Result<std::shared_ptr<const FileBody>> FileFolder::OpenFile(std::string_view id) const {
  QZ_ASSIGN_OR_RETURN(std::string path, pathOf(id));
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fileError("open", id);
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    auto error = fileError("open", id);
    close(fd);
    return error;
  }
  // The size comes from the open descriptor, so it belongs to this file even if its name is
  // removed meanwhile.
  return std::make_shared<const FileBody>(fd, static_cast<uint64_t>(info.st_size));
}

void FileFolder::Remove(std::string_view id) const {
  if (auto path = pathOf(id)) unlink(path->c_str());
}

}  // namespace qz::qzd::files
