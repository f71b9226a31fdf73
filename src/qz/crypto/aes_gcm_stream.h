// AES-GCM over data that comes in pieces (a document as it moves), with no
// additional authenticated data: the output of each piece as it comes, and
// the tag at the end. Decryption hands out plaintext before the tag is
// checked: its caller must not let any of it out until FinishOpen succeeds.
#pragma once

#include <memory>
#include <string_view>

#include <openssl/types.h>

#include "qz/error.h"

namespace qz::crypto {

class GCMStream {
 public:
  // Keys of 16, 24 or 32 bytes; the nonce is 12 bytes.
  static Result<GCMStream> Encrypting(std::string_view key, std::string_view nonce);
  static Result<GCMStream> Decrypting(std::string_view key, std::string_view nonce);

  // Appends the output for `in`, as many bytes as `in` holds, to `out`.
  Status Update(std::string_view in, Bytes& out);
  // Encrypting: the 16-byte tag of everything so far.
  Result<Bytes> FinishSeal();
  // Decrypting: checks the tag; a mismatch fails with "cipher: message
  // authentication failed".
  Status FinishOpen(std::string_view tag);

 private:
  using Ctx = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;
  GCMStream(Ctx ctx, bool encrypting) : ctx_(std::move(ctx)), encrypting_(encrypting) {}
  static Result<GCMStream> start(std::string_view key, std::string_view nonce, bool encrypting);

  Ctx ctx_;
  bool encrypting_;
};

}  // namespace qz::crypto
