// Files written whole: a crash or a concurrent writer never leaves a
// truncated file behind; the last writer wins.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "qz/error.h"

namespace qz::fs {

// Writes the content to a new temporary file in the same folder, created
// with `mode`, then renames it over `path`. A symbolic link is written
// through: its target gets the content and the link stays.
Status WriteFileAtomic(const std::string& path, std::string_view content, mode_t mode);

// A file written in pieces that replaces `path` only once committed, for
// content too large to hold in memory: the pieces go to a new temporary
// file beside it, created with exactly `mode`, and Commit syncs that file
// and renames it over the path (a symbolic link is written through, as by
// WriteFileAtomic). Dropped before Commit, or after a failed one, it
// removes its temporary file and leaves the path as it was.
class FileReplacement {
 public:
  static Result<std::unique_ptr<FileReplacement>> Create(const std::string& path, mode_t mode);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  Status Append(std::string_view bytes);
  Status Commit();

 private:
  FileReplacement(int fd, std::string temporary, std::string path)
      : fd_(fd), temporary_(std::move(temporary)), path_(std::move(path)) {}

  int fd_;  // -1 once committed
  std::string temporary_;
  std::string path_;
};

// Like WriteFileAtomic, but only where `path` does not exist yet: false
// (and nothing changed) when another file is already there, so that
// concurrent creators agree on the one that was written first.
Result<bool> CreateFileAtomic(const std::string& path, std::string_view content, mode_t mode);

// The most that ReadFile reads unless told otherwise: far more than any
// configuration, device or session file holds.
inline constexpr size_t kMaxReadFileBytes = 16 * 1024 * 1024;

// The whole content of a regular file; the error names the path. A named
// pipe, device or other special file is refused without waiting on it, and
// so is a file longer than `maxBytes`.
Result<std::string> ReadFile(const std::string& path, size_t maxBytes = kMaxReadFileBytes);

// The first `maxBytes` bytes of a regular file (all of a shorter one),
// refusing special files as ReadFile does.
Result<std::string> ReadFileHead(const std::string& path, size_t maxBytes);

// Creates the folder and its missing parents with `mode`.
Status MakeDirs(const std::string& path, mode_t mode);

// The bytes an unprivileged process may still write on the disk that holds
// `folder`; none when the disk cannot be asked.
std::optional<uint64_t> FreeBytes(const std::string& folder);

}  // namespace qz::fs
