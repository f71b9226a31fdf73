// A private temporary file for a downloaded document's encrypted bytes:
// made with permission 0600 in the system's temporary folder and removed
// from the folder at once, so that nothing is left behind whatever happens
// to the process. It only ever holds ciphertext.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "qz/error.h"

namespace qz::client::document {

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

}  // namespace qz::client::document
