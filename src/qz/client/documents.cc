#include "qz/client/documents.h"

#include <openssl/crypto.h>

#include "qz/base64/base64.h"
#include "qz/crypto/aes_gcm.h"
#include "qz/crypto/aes_gcm_stream.h"
#include "qz/crypto/gcm_tag_check.h"
#include "qz/crypto/random.h"
#include "qz/crypto/sha/sha.h"
#include "qz/protocol/file_reference.h"
#include "qz/protocol/headers.h"

namespace qz::client {
namespace {

constexpr size_t kPiece = 1 << 20;

// The encrypted file as the upload's body: each piece of the file
// encrypted as it is read, then the tag; hashed as it goes.
class EncryptingSource {
 public:
  EncryptingSource(PlainFile& file, crypto::GCMStream cipher, const ProgressFn& progress)
      : file_(file), cipher_(std::move(cipher)), progress_(progress) {}

  Result<size_t> Read(char* buffer, size_t size) {
    if (pending_.size() == taken_) {
      pending_.clear();
      taken_ = 0;
      QZ_RETURN_IF_ERROR(refill());
    }
    size_t count = std::min(size, pending_.size() - taken_);
    pending_.copy(buffer, count, taken_);
    hash_.Update(std::string_view(buffer, count));
    taken_ += count;
    return count;
  }

  Bytes IntegrityHash() { return hash_.Finish(); }

 private:
  Status refill() {
    if (finished_) return {};
    plain_.resize(kPiece);
    QZ_ASSIGN_OR_RETURN(size_t count, file_.Read(plain_.data(), plain_.size()));
    if (count > file_.Size() - read_) return Fail("read " + file_.Name() + ": the file grew while it was uploaded");
    if (count == 0) {
      if (read_ != file_.Size()) return Fail("read " + file_.Name() + ": the file shrank while it was uploaded");
      QZ_ASSIGN_OR_RETURN(pending_, cipher_.FinishSeal());
      finished_ = true;
      return {};
    }
    read_ += count;
    QZ_RETURN_IF_ERROR(cipher_.Update(std::string_view(plain_.data(), count), pending_));
    OPENSSL_cleanse(plain_.data(), count);
    if (progress_) progress_(read_, file_.Size());
    return {};
  }

  PlainFile& file_;
  crypto::GCMStream cipher_;
  const ProgressFn& progress_;
  crypto::sha::Sha256Stream hash_;
  Bytes plain_;
  Bytes pending_;  // encrypted bytes not yet sent
  size_t taken_ = 0;
  uint64_t read_ = 0;
  bool finished_ = false;
};

// Decrypts the spooled ciphertext (all but the tag, which has been
// checked), handing each plain piece to `output`.
Status decryptSpool(const SpoolFile& spool, std::string_view key, std::string_view nonce, const OutputFn& output) {
  QZ_ASSIGN_OR_RETURN(auto cipher, crypto::GCMStream::Decrypting(key, nonce));
  uint64_t ciphertextSize = spool.Size() - crypto::kGCMTagSize;
  Bytes piece(kPiece, '\0');
  Bytes plain;
  for (uint64_t offset = 0; offset < ciphertextSize; offset += piece.size()) {
    piece.resize(static_cast<size_t>(std::min<uint64_t>(kPiece, ciphertextSize - offset)));
    QZ_RETURN_IF_ERROR(spool.ReadAt(offset, piece.data(), piece.size()));
    plain.clear();
    QZ_RETURN_IF_ERROR(cipher.Update(piece, plain));
    Status handed = output(plain);
    OPENSSL_cleanse(plain.data(), plain.size());
    QZ_RETURN_IF_ERROR(handed);
  }
  return {};
}

// The file key's bytes and the nonce, checked in the order a raw GCM
// opening checks them: key size, then the nonce's length.
Result<std::pair<Bytes, Bytes>> fileKeyAndNonce(const DocumentAttributes& a) {
  Bytes key = a.EncryptionKey.RawKey();
  QZ_RETURN_IF_ERROR(crypto::AESGCM::New(key));
  QZ_ASSIGN_OR_RETURN(Bytes nonce, base64::RawURLDecode(a.Nonce));
  if (nonce.size() != crypto::kGCMNonceSize) return Fail("Invalid iv in the message: " + std::to_string(nonce.size()));
  return std::pair{std::move(key), std::move(nonce)};
}

}  // namespace

Result<DocumentItem> ReadDocumentItem(std::string_view details) {
  auto item = json::Decode<DocumentItem>(details);
  if (!item) return Fail("The item's details are not a readable document description");
  return std::move(*item);
}

std::optional<FileToSign> DocumentFileToSign(const DocumentItem& item) {
  const DocumentAttributes& a = item.Attributes;
  if (a.DocumentID.empty() || !a.SigningKey || a.SigningKey->RawKey().empty()) return std::nullopt;
  return FileToSign{a.DocumentID, *a.SigningKey};
}

Result<DocumentAttributes> Upload(API& api, PlainFile& file, const ProgressFn& progress) {
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey key, crypto::NewRandomSymmetricKey());
  QZ_ASSIGN_OR_RETURN(Bytes nonce, crypto::RandomBytes(crypto::kGCMNonceSize));
  QZ_ASSIGN_OR_RETURN(auto cipher, crypto::GCMStream::Encrypting(key.RawKey(), nonce));
  EncryptingSource encrypting(file, std::move(cipher), progress);
  transport::BodySource body{file.Size() + crypto::kGCMTagSize,
                             [&encrypting](char* buffer, size_t size) { return encrypting.Read(buffer, size); }};

  QZ_ASSIGN_OR_RETURN(auto reply, api.Upload<protocol::FileUpload>(protocol::kUpload, body, protocol::kOctetStream));
  if (reply.FileID.empty()) return Fail("The server answered the upload without a file ID");
  if (!reply.SigningKey) return Fail("The server answered the upload without a signing key for the file");

  DocumentAttributes a;
  a.DocumentID = reply.FileID;
  a.Nonce = base64::RawURLEncode(nonce);
  a.IntegrityHash = base64::RawURLEncode(encrypting.IntegrityHash());
  a.FileName = file.Name();
  a.EncryptedSize = static_cast<uint32_t>(body.length);
  a.UnencryptedSize = static_cast<uint32_t>(file.Size());
  a.EncryptionKey = std::move(key);
  a.SigningKey = std::move(reply.SigningKey);
  return a;
}

Status Download(API& api, std::string_view vaultUUID, std::string_view itemUUID, std::string_view details,
                const OutputFn& output, const ProgressFn& progress) {
  QZ_ASSIGN_OR_RETURN(DocumentItem item, ReadDocumentItem(details));
  const DocumentAttributes& a = item.Attributes;
  if (a.DocumentID.empty()) return Fail(std::string(itemUUID) + " is not a document");

  QZ_ASSIGN_OR_RETURN(auto spool, SpoolFile::Create());
  // The tag is checked as the bytes arrive, so that the check overlaps
  // with the transfer instead of taking a pass of its own afterwards. A key
  // or nonce that cannot open anything is reported after the hash check,
  // as a damaged file is the likelier cause.
  auto keyAndNonce = fileKeyAndNonce(a);
  Result<crypto::GCMTagCheck> tagCheck = keyAndNonce ? crypto::GCMTagCheck::New(keyAndNonce->first, keyAndNonce->second)
                                                     : std::unexpected(keyAndNonce.error());
  crypto::sha::Sha256Stream hash;
  // The body goes to a file, not memory: it may be as large as a document.
  QZ_RETURN_IF_ERROR(api.Download(protocol::kDownload, {vaultUUID, itemUUID, a.DocumentID}, protocol::kDownloadAccept,
                                  kMaxDocumentBytes + crypto::kGCMTagSize, [&](std::string_view piece) -> Status {
                                    hash.Update(piece);
                                    QZ_RETURN_IF_ERROR(spool->Append(piece));
                                    if (tagCheck) QZ_RETURN_IF_ERROR(tagCheck->Update(piece));
                                    if (progress) progress(spool->Size(), a.EncryptedSize);
                                    return {};
                                  }));
  if (base64::RawURLEncode(hash.Finish()) != a.IntegrityHash)
    return Fail("File is incomplete or damaged: download canceled");
  if (!tagCheck) return std::unexpected(tagCheck.error());
  QZ_RETURN_IF_ERROR(tagCheck->Finish());
  return decryptSpool(*spool, keyAndNonce->first, keyAndNonce->second, output);
}

}  // namespace qz::client
