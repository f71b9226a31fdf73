// The folder where qzd keeps uploaded files: each under its ID, which the
// server made (never a name a client sent), with uploads arriving in the
// subfolder "incoming" of the same file system so that keeping one is a
// link. Every qzd process that shares a database must see the same
// folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::qzd::files {

// A stored file open for reading, with its size: what a download sends, a
// piece at a time. Closes the file.
class FileBody {
 public:
  FileBody(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileBody();
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  int Fd() const { return fd_; }
  uint64_t Size() const { return size_; }

 private:
  int fd_;
  uint64_t size_;
};

class FileFolder {
 public:
  // Makes the folder and "incoming" (0700) when missing.
  static Result<FileFolder> Open(std::string path);

  // Where uploads are written while they arrive.
  std::string Incoming() const { return path_ + "/incoming"; }

  // Puts an upload (a file in Incoming()) in place under `id` as a second
  // name of the same bytes: the upload itself stays, so that a transaction
  // that is run again can keep it again, and whoever spooled it removes it.
  Status Keep(const std::string& upload, std::string_view id) const;
  // Writes bytes as the file `id` (an upload that arrived in memory).
  Status Write(std::string_view id, std::string_view bytes) const;
  // The file `id` open for reading, with its size.
  Result<std::shared_ptr<const FileBody>> OpenFile(std::string_view id) const;
  // Removes the file `id`; a missing one is no error.
  void Remove(std::string_view id) const;

 private:
  explicit FileFolder(std::string path) : path_(std::move(path)) {}
  Result<std::string> pathOf(std::string_view id) const;

  std::string path_;
};

// Whether the text has the form of a file ID the server makes: 26
// characters of lower-case base32.
bool IsFileID(std::string_view text);

}  // namespace qz::qzd::files
