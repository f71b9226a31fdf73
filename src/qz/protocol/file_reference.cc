/*
 * Makes and checks the signature that ties a file to one version of one item. The check signs
 * again with the same function, so both sides build the signed bytes in the same way.
 */
#include "qz/protocol/file_reference.h"

#include <openssl/crypto.h>

#include "qz/base64/base64.h"
#include "qz/crypto/sha/sha.h"

namespace qz::protocol {

Result<FileReference> FileReferenceForFile(std::string_view fileID, const crypto::SymmetricKey& signingKey,
                                           std::string_view itemUUID, uint32_t itemVersion) {
  const Bytes key = signingKey.RawKey();
  if (key.empty()) return Fail("The file's signing key holds no key");
  std::string signed_ = signingKey.kid;
  signed_.append(fileID).append(itemUUID).append(std::to_string(itemVersion));
  return FileReference{std::string(fileID), base64::RawURLEncode(crypto::sha::HmacSha256(key, signed_))};
}

bool IsSignedFileReference(const FileReference& reference, std::string_view fileID,
                           const crypto::SymmetricKey& signingKey, std::string_view itemUUID,
                           uint32_t itemVersion) {
  auto expected = FileReferenceForFile(fileID, signingKey, itemUUID, itemVersion);
  // A key without bytes makes signing fail, which counts here as a reference that does not match.
  if (!expected || reference.FileID != fileID) return false;
  const std::string& want = expected->Signature;
  const std::string& got = reference.Signature;
  // The sizes must be compared first, since CRYPTO_memcmp reads the same number of bytes from
  // both.
  return got.size() == want.size() && CRYPTO_memcmp(got.data(), want.data(), want.size()) == 0;
}

}  // namespace qz::protocol
