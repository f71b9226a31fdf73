// Uploaded files: the upload's reply, and the signed references by which
// items claim the files they use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/record.h"

namespace qz::protocol {

// A file reference: an item's signed claim that it uses an uploaded file.
// The server issues a signing key for each file it stores and keeps the
// reference only when its signature was made with that key for this very
// item and item version.
struct FileReference {
  std::string FileID;
  std::string Signature;  // base64url without padding of an HMAC-SHA256 value

  bool operator==(const FileReference&) const = default;

  static constexpr auto kJSON = json::Record<FileReference>(
      "FileReference",
      json::Member("fileId", &FileReference::FileID),
      json::Member("signature", &FileReference::Signature));
};

// Signs the reference: HMAC-SHA256 keyed with the signing key's raw bytes
// over its key ID, the file ID, the item UUID and the item version in
// decimal, with nothing between them. Fails when the key has no key bytes.
Result<FileReference> FileReferenceForFile(std::string_view fileID, const crypto::SymmetricKey& signingKey,
                                           std::string_view itemUUID, uint32_t itemVersion);

// Whether the reference names the file and carries the signature that
// FileReferenceForFile makes for this item and version (compared in
// constant time).
bool IsSignedFileReference(const FileReference& reference, std::string_view fileID,
                           const crypto::SymmetricKey& signingKey, std::string_view itemUUID,
                           uint32_t itemVersion);

// The reply to a file upload: the file's new ID and the key that signs the
// references of items to it. Sent encrypted under the session key.
struct FileUpload {
  std::string FileID;
  std::optional<crypto::SymmetricKey> SigningKey;

  static constexpr auto kJSON = json::Record<FileUpload>(
      "FileUpload",
      json::Member("fileId", &FileUpload::FileID),
      json::Member("signingKey", &FileUpload::SigningKey, json::kOmitEmpty));
};

}  // namespace qz::protocol
