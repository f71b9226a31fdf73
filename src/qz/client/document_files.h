// The local files of a document's journey: the file that `create
// document` uploads, opened and measured before a byte of it is read or
// sent; and a private temporary file for a downloaded document's
// encrypted bytes, made with permission 0600 in the system's temporary
// folder and removed from the folder at once, so that nothing is left
// behind whatever happens to the process. It only ever holds ciphertext.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::client {

// The largest file a document can hold: its encrypted size, the file and
// the 16-byte tag, must fit the unsigned 32-bit "encryptedSize".
inline constexpr uint64_t kMaxDocumentBytes = 0xFFFFFFFFull - 16;

class PlainFile {
 public:
  // Opens a regular file of at most kMaxDocumentBytes; a larger one, or a
  // pipe, device or folder, is refused with a message that names the path.
  static Result<std::unique_ptr<PlainFile>> Open(const std::string& path);
  ~PlainFile();
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;

  uint64_t Size() const { return size_; }
  // The last element of the path.
  const std::string& Name() const { return name_; }
  // Some bytes from where the last read ended; 0 at the end.
  Result<size_t> Read(char* buffer, size_t size);

 private:
  PlainFile(int fd, uint64_t size, std::string name, std::string path)
      : fd_(fd), size_(size), name_(std::move(name)), path_(std::move(path)) {}

  int fd_;
  uint64_t size_;
  std::string name_;
  std::string path_;
};

// The file-name part of a path: what follows its last "/".
std::string FileNameOf(const std::string& path);

class SpoolFile {
 public:
  static Result<std::unique_ptr<SpoolFile>> Create();
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  Status Append(std::string_view bytes);
  uint64_t Size() const { return size_; }
  // Exactly `size` bytes from `offset`, which must lie within Size().
  Status ReadAt(uint64_t offset, char* buffer, size_t size) const;

 private:
  explicit SpoolFile(int fd) : fd_(fd) {}

  int fd_;
  uint64_t size_ = 0;
};

}  // namespace qz::client
