/*
 * Streams a message through decryption while holding back its newest 16 bytes, since these may
 * turn out to be the tag. Update passes older bytes to open, and Finish gives the cipher what is
 * left as the tag. Pieces must come in message order, with Finish once at the end.
 */
#include "qz/crypto/gcm_tag_check.h"

#include <openssl/crypto.h>

#include "qz/crypto/aes_gcm.h"

namespace qz::crypto {

Result<GCMTagCheck> GCMTagCheck::New(std::string_view key, std::string_view nonce) {
  QZ_ASSIGN_OR_RETURN(auto cipher, GCMStream::Decrypting(key, nonce));
  return GCMTagCheck(std::move(cipher));
}

Status GCMTagCheck::Update(std::string_view piece) {
  // A piece at least a tag long proves that everything held so far is ciphertext.
  if (piece.size() >= kGCMTagSize) {
    QZ_RETURN_IF_ERROR(open(held_));
    QZ_RETURN_IF_ERROR(open(piece.substr(0, piece.size() - kGCMTagSize)));
    held_.assign(piece.substr(piece.size() - kGCMTagSize));
    return {};
  }
  // With 10 bytes held, a piece of 9 makes 19: the oldest 3 are opened and 16 stay.
  held_.append(piece);
  if (held_.size() <= kGCMTagSize) return {};
  size_t ready = held_.size() - kGCMTagSize;
  QZ_RETURN_IF_ERROR(open(std::string_view(held_).substr(0, ready)));
  held_.erase(0, ready);
  return {};
}

Status GCMTagCheck::Finish() {
  // Fewer bytes than a tag are held only when the whole message was that short.
  if (held_.size() < kGCMTagSize) return Fail("cipher: message authentication failed");
  return cipher_.FinishOpen(held_);
}

// The plaintext is only a by-product of checking the tag: wiped at once.
Status GCMTagCheck::open(std::string_view ciphertext) {
  if (ciphertext.empty()) return {};
  plain_.clear();
  Status opened = cipher_.Update(ciphertext, plain_);
  OPENSSL_cleanse(plain_.data(), plain_.size());
  return opened;
}

}  // namespace qz::crypto
