// The details of a document item: where its file lies on the server and
// how to open it. The file is encrypted with a key of its own, which
// travels here, inside the item's details under the vault key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/record.h"

namespace qz::client::document {

struct DocumentAttributes {
  std::string DocumentID;     // the file's ID on the server; empty: not a document
  std::string Nonce;          // the file's 12-byte GCM nonce, base64url
  std::string IntegrityHash;  // SHA-256 of the encrypted file, base64url
  std::string FileName;
  uint32_t EncryptedSize = 0;    // the plain length and the 16-byte tag
  uint32_t UnencryptedSize = 0;
  crypto::SymmetricKey EncryptionKey;
  std::optional<crypto::SymmetricKey> SigningKey;  // signs the item's reference to the file

  static constexpr auto kJson = json::Record<DocumentAttributes>(
      "DocumentAttributes",
      json::Member("documentId", &DocumentAttributes::DocumentID),
      json::Member("nonce", &DocumentAttributes::Nonce),
      json::Member("integrityHash", &DocumentAttributes::IntegrityHash),
      json::Member("fileName", &DocumentAttributes::FileName),
      json::Member("encryptedSize", &DocumentAttributes::EncryptedSize),
      json::Member("unencryptedSize", &DocumentAttributes::UnencryptedSize),
      json::Member("encryptionKey", &DocumentAttributes::EncryptionKey),
      json::Member("signingKey", &DocumentAttributes::SigningKey));
};

struct DocumentItem {
  DocumentAttributes Attributes;

  static constexpr auto kJson =
      json::Record<DocumentItem>("DocumentItem", json::Member("documentAttributes", &DocumentItem::Attributes));
};

// Reads decrypted details as a document item. A reading error is a fixed
// message: the details are secret, and a parser's message may quote them.
Result<DocumentItem> ReadDocumentItem(std::string_view details);

// The file an item's details refer to, with the key that signs the
// reference; none when the details name no file or no signing key with
// key bytes.
struct FileToSign {
  std::string FileID;
  crypto::SymmetricKey SigningKey;
};
std::optional<FileToSign> DocumentFileToSign(const DocumentItem& item);

}  // namespace qz::client::document
