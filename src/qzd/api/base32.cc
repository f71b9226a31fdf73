/*
 * Regroups bytes into 5-bit digits, highest bits first, writing each digit as soon as its bits are
 * there.
 */
#include "qzd/api/base32.h"

#include <cstdint>

namespace qz::qzd::api {

std::string Base32Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char byte : bytes) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      out += kAlphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  // Zero bits fill the last digit: "f" (0x66) leaves 110, padded to 11000, giving "MY".
  if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
  return out;
}

}  // namespace qz::qzd::api
