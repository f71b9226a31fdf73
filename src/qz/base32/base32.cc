/*
 * Converts between bytes and base32 by shifting bits through a small buffer, eight in and five out
 * or the reverse. Both encoders share one loop and write no "=", so DecodePadded, which wants
 * whole groups of eight, takes Encode's output only when the byte count is a multiple of five.
 */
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
    // Used bits are never cleared: they shift off the top, and the masks pick out the current
    // ones.
    buffer = buffer << 8 | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += alphabet[buffer >> bits & 31];
    }
  }
  // Leftover bits are filled with zeros on the right: the byte 0xFF gives 31, then 111 becomes
  // 11100, so Encode returns "74".
  if (bits > 0) out += alphabet[buffer << (5 - bits) & 31];
  return out;
}

}  // namespace

std::string Encode(std::string_view bytes) { return encode(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"); }

std::optional<std::string> DecodePadded(std::string_view text) {
  if (text.size() % 8 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // One to five bytes fill 2, 4, 5, 7 or 8 digits of a group, so no other padding can occur.
  if (padding != 0 && padding != 1 && padding != 3 && padding != 4 && padding != 6) return std::nullopt;
  std::string_view digits = text.substr(0, text.size() - padding);
  std::string out;
  out.reserve(digits.size() * 5 / 8);
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : digits) {
    int value = c >= 'A' && c <= 'Z' ? c - 'A' : c >= '2' && c <= '7' ? c - '2' + 26 : -1;
    if (value < 0) return std::nullopt;
    buffer = buffer << 5 | static_cast<uint32_t>(value);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>(buffer >> bits & 0xff);
    }
  }
  return out;
}

std::string EncodeLower(std::string_view bytes) { return encode(bytes, "abcdefghijklmnopqrstuvwxyz234567"); }

}  // namespace qz::base32
