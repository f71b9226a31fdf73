// Checks the tag of an AES-GCM message whose last 16 bytes are the tag,
// fed in pieces of any size as they arrive, without keeping the plaintext:
// a download can be known to be authentic before any of it is used.
#pragma once

#include <string_view>

#include "qz/crypto/aes_gcm_stream.h"
#include "qz/error.h"

namespace qz::crypto {

class GCMTagCheck {
 public:
  static Result<GCMTagCheck> New(std::string_view key, std::string_view nonce);

  // The next bytes of the message, tag included.
  Status Update(std::string_view piece);
  // After the last piece: fails with "cipher: message authentication
  // failed" unless the message is at least a tag long and its tag is right.
  Status Finish();

 private:
  explicit GCMTagCheck(GCMStream cipher) : cipher_(std::move(cipher)) {}
  Status open(std::string_view ciphertext);

  GCMStream cipher_;
  Bytes held_;  // the last bytes seen, which may be the tag
  Bytes plain_;
};

}  // namespace qz::crypto
