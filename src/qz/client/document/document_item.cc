/*
 * Decodes a document item's details and picks out the file reference that can be signed.
 */
#include "qz/client/document/document_item.h"

namespace qz::client::document {

Result<DocumentItem> ReadDocumentItem(std::string_view details) {
  auto item = json::Decode<DocumentItem>(details);
  if (!item) return Fail("The item's details are not a readable document description");
  return std::move(*item);
}

std::optional<FileToSign> DocumentFileToSign(const DocumentItem& item) {
  const DocumentAttributes& a = item.Attributes;
  // SigningKey is optional, so its presence is tested before RawKey is called and before the
  // dereference below.
  if (a.DocumentID.empty() || !a.SigningKey || a.SigningKey->RawKey().empty()) return std::nullopt;
  return FileToSign{a.DocumentID, *a.SigningKey};
}

}  // namespace qz::client::document
