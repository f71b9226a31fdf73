#include "qz/base32/base32.h"

#include <cstdint>

namespace qz::base32 {
namespace {

std::string encode(std::string_view bytes, const char (&alphabet)[33]) {
  std::string out;
  out.reserve((bytes.size() * 8 + 4) / 5);
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char byte : bytes) {
    buffer = buffer << 8 | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += alphabet[buffer >> bits & 31];
    }
  }
  if (bits > 0) out += alphabet[buffer << (5 - bits) & 31];
  return out;
}

}  // namespace

std::string Encode(std::string_view bytes) { return encode(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"); }

std::string EncodeLower(std::string_view bytes) { return encode(bytes, "abcdefghijklmnopqrstuvwxyz234567"); }

}  // namespace qz::base32
