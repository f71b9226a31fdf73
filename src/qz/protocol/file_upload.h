// The reply to a file upload: the file's new ID and the key that signs the
// references of items to it. Sent encrypted under the session key.
#pragma once

#include <optional>
#include <string>

#include "qz/crypto/symmetric_key.h"
#include "qz/json/record.h"

namespace qz::protocol {

struct FileUpload {
  std::string FileID;
  std::optional<crypto::SymmetricKey> SigningKey;

  static constexpr auto kJson = json::Record<FileUpload>(
      "FileUpload",
      json::Member("fileId", &FileUpload::FileID),
      json::Member("signingKey", &FileUpload::SigningKey, json::kOmitEmpty));
};

}  // namespace qz::protocol
