// A request body written to a file as it arrives (an upload), so that a
// large body never sits in memory. The file is made in the given folder
// with permission 0600 and removed with the spool unless its path was
// handed on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::qzd::http {

class BodySpool {
 public:
  static Result<std::unique_ptr<BodySpool>> Create(const std::string& folder);
  ~BodySpool();
  BodySpool(const BodySpool&) = delete;
  BodySpool& operator=(const BodySpool&) = delete;

  Status Append(std::string_view bytes);
  uint64_t Size() const { return size_; }

  // Closes the file and hands its path on: whoever takes it removes the
  // file when done with it.
  Result<std::string> Finish();

 private:
  BodySpool(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
  uint64_t size_ = 0;
};

}  // namespace qz::qzd::http
