#include "qz/crypto/gcm_tag_check.h"

#include <openssl/crypto.h>

#include "qz/crypto/aes_gcm.h"

namespace qz::crypto {

Result<GcmTagCheck> GcmTagCheck::New(std::string_view key, std::string_view nonce) {
  QZ_ASSIGN_OR_RETURN(auto cipher, GcmStream::Decrypting(key, nonce));
  return GcmTagCheck(std::move(cipher));
}

Status GcmTagCheck::Update(std::string_view piece) {
  if (piece.size() >= kGcmTagSize) {
    QZ_RETURN_IF_ERROR(open(held_));
    QZ_RETURN_IF_ERROR(open(piece.substr(0, piece.size() - kGcmTagSize)));
    held_.assign(piece.substr(piece.size() - kGcmTagSize));
    return {};
  }
  held_.append(piece);
  if (held_.size() <= kGcmTagSize) return {};
  size_t ready = held_.size() - kGcmTagSize;
  QZ_RETURN_IF_ERROR(open(std::string_view(held_).substr(0, ready)));
  held_.erase(0, ready);
  return {};
}

Status GcmTagCheck::Finish() {
  if (held_.size() < kGcmTagSize) return Fail("cipher: message authentication failed");
  return cipher_.FinishOpen(held_);
}

// The plaintext is only a by-product of checking the tag: wiped at once.
Status GcmTagCheck::open(std::string_view ciphertext) {
  if (ciphertext.empty()) return {};
  plain_.clear();
  Status opened = cipher_.Update(ciphertext, plain_);
  OPENSSL_cleanse(plain_.data(), plain_.size());
  return opened;
}

}  // namespace qz::crypto
