/*
 * Makes 16-byte identifiers from random or given bytes and writes them as raw bytes or text, with
 * New building its result through NewFromBytes.
 */
#include "qz/uuid/uuid.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/rand.h>

#include "qz/base32/base32.h"

namespace qz::uuid {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

qz::Bytes UUID::Bytes() const { return qz::Bytes(bytes_.begin(), bytes_.end()); }

std::string UUID::Long() const {
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // The dashes go before bytes 4, 6, 8 and 10, so groups of 4, 2, 2, 2 and 6 bytes give 32
    // digits and 4 dashes, the 36 characters reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHexDigits[bytes_[i] >> 4];
    out += kHexDigits[bytes_[i] & 15];
  }
  return out;
}

std::string UUID::Short() const {
  return base32::EncodeLower(std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
}

Result<UUID> New() {
  std::array<uint8_t, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    char reason[256] = "unknown error";
    if (unsigned long code = ERR_get_error(); code != 0) ERR_error_string_n(code, reason, sizeof reason);
    // Empties this thread's OpenSSL error queue, so that a later call does not report this failure
    // as its own.
    ERR_clear_error();
    return Fail(std::string("crypto/rand: ") + reason);
  }
  return NewFromBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

UUID NewFromBytes(std::string_view bytes) {
  UUID id;
  size_t n = std::min(bytes.size(), id.bytes_.size());
  std::copy_n(reinterpret_cast<const uint8_t*>(bytes.data()), n, id.bytes_.begin());
  return id;
}

}  // namespace qz::uuid
