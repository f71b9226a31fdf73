// Documents: the details of a document item, which say where its file
// lies on the server and how to open it (the file is encrypted with a key
// of its own, which travels here, inside the item's details under the
// vault key); and moving the file to and from the account server with
// bounded memory. Uploading encrypts the file as it is sent. Downloading
// keeps the encrypted bytes in a private temporary file while it hashes
// them and checks their GCM tag with a decryption that writes nothing;
// only once the integrity hash and then the tag have been found right does
// it decrypt again to the output: nothing reaches the output from a
// damaged file, and no plaintext is written to disk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "qz/client/api.h"
#include "qz/client/document_files.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/record.h"

namespace qz::client {

struct DocumentAttributes {
  std::string DocumentID;     // the file's ID on the server; empty: not a document
  std::string Nonce;          // the file's 12-byte GCM nonce, base64url
  std::string IntegrityHash;  // SHA-256 of the encrypted file, base64url
  std::string FileName;
  uint32_t EncryptedSize = 0;    // the plain length and the 16-byte tag
  uint32_t UnencryptedSize = 0;
  crypto::SymmetricKey EncryptionKey;
  std::optional<crypto::SymmetricKey> SigningKey;  // signs the item's reference to the file

  static constexpr auto kJSON = json::Record<DocumentAttributes>(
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

  static constexpr auto kJSON =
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

// Told how many bytes have moved so far.
using ProgressFn = std::function<void(uint64_t moved, uint64_t total)>;
// Receives the plain file, a piece at a time.
using OutputFn = std::function<Status(std::string_view piece)>;

// Encrypts the file (opened with PlainFile::Open, which refuses what a
// document cannot describe before anything is read) under a new key and
// nonce while it is uploaded, and returns the attributes of the new
// document, with the file ID and signing key the server answered.
Result<DocumentAttributes> Upload(API& api, PlainFile& file, const ProgressFn& progress);

// Downloads and opens the file of the document item `itemUUID` of the vault,
// whose decrypted details are `details`, handing the plain file to `output`
// once it is known to be whole.
Status Download(API& api, std::string_view vaultUUID, std::string_view itemUUID, std::string_view details,
                const OutputFn& output, const ProgressFn& progress);

}  // namespace qz::client
