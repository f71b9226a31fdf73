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
#include "qzd/files/file_storage.h"

namespace qz::qzd::files {

class FileFolder final : public FileStorage {
 public:
  // Makes the folder and "incoming" (0700) when missing.
  static Result<FileFolder> Open(std::string path);

  std::string Incoming() const override { return path_ + "/incoming"; }

  // Keeping an upload gives it a second name: the same bytes, not a copy.
  Status Keep(store::Tx&, const std::string& upload, std::string_view id) const override;
  Status Write(store::Tx&, std::string_view id, std::string_view bytes) const override;
  Result<std::shared_ptr<const FileBody>> OpenFile(store::ReadTx&, std::string_view id) const override {
    return OpenFile(id);
  }
  void Remove(std::string_view id) const override;

  // The same, outside any transaction (for copying a store's files).
  Result<std::shared_ptr<const FileBody>> OpenFile(std::string_view id) const;

 private:
  explicit FileFolder(std::string path) : path_(std::move(path)) {}
  Result<std::string> pathOf(std::string_view id) const;

  std::string path_;
};

}  // namespace qz::qzd::files
