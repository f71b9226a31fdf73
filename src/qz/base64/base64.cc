/*
 * Converts between bytes and base64url text. One encoder and one decoder do all the work, and the
 * public functions choose only how "=" is treated. Both gather up to three bytes in the low 24
 * bits of a 32-bit word, and the decoder looks characters up in a table derived at compile time
 * from the encoder's alphabet, so the two directions cannot disagree.
 */
#include "qz/base64/base64.h"

#include <array>
#include <cstdint>

namespace qz::base64 {
namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Unknown characters need -1 because 0 is a real value, that of "A".
constexpr std::array<int8_t, 256> MakeReverse() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kReverse = MakeReverse();

std::string Encode(std::string_view bytes, bool pad) {
  std::string out;
  // Room for the padded length: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Going through unsigned char stops bytes from 0x80 up from sign-extending over their
  // neighbours' bits.
  auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    // One byte fills two characters, the second ending in four zero bits: 0xff becomes 63 and 48,
    // "_w".
    uint32_t v = at(i) << 16;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    uint32_t v = at(i) << 16 | at(i + 1) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    if (pad) out += '=';
  }
  return out;
}

std::unexpected<Error> Illegal(size_t at) {
  return Fail("illegal base64 data at input byte " + std::to_string(at));
}

// Decodes groups of up to four characters. With `padded`, the text must be
// a whole number of quanta and "=" may only close the last one.
Result<Bytes> Decode(std::string_view text, bool padded) {
  Bytes out;
  out.reserve(text.size() / 4 * 3 + 2);
  size_t i = 0;
  while (i < text.size()) {
    uint32_t v = 0;
    int got = 0;
    size_t start = i;
    for (; got < 4 && i < text.size(); ++i) {
      char c = text[i];
      if (c == '=') break;
      int8_t d = kReverse[static_cast<unsigned char>(c)];
      if (d < 0) return Illegal(i);
      v = v << 6 | static_cast<uint32_t>(d);
      ++got;
    }
    // A lone character holds 6 bits, too few for a byte. A count of 0 means the group starts with
    // "=", which would otherwise never advance the loop.
    if (got <= 1) return Illegal(start);
    if (got < 4) {
      if (padded) {
        // The quantum must be completed by exactly 4 - got "=" and end the text.
        size_t need = static_cast<size_t>(4 - got);
        if (text.size() - i != need) return Illegal(i);
        for (size_t k = i; k < text.size(); ++k)
          if (text[k] != '=') return Illegal(k);
        i = text.size();
      } else if (i < text.size()) {
        return Illegal(i);
      }
      // Moves a short group to the top of the 24 bits: "_w" gives 0xff0 and, shifted by 12,
      // 0xff0000, so the first output byte is 0xff.
      v <<= 6 * (4 - got);
    }
    out += static_cast<char>(v >> 16 & 0xff);
    if (got >= 3) out += static_cast<char>(v >> 8 & 0xff);
    if (got == 4) out += static_cast<char>(v & 0xff);
  }
  return out;
}

}  // namespace

std::string RawURLEncode(std::string_view bytes) { return Encode(bytes, false); }
std::string URLEncode(std::string_view bytes) { return Encode(bytes, true); }

Result<Bytes> RawURLDecode(std::string_view text) {
  std::string padded(text);
  // A length of 6 gains two "=". A length of 5 gains three, and Decode then rejects the group with
  // a single character.
  if (padded.size() % 4 != 0) padded.append(4 - padded.size() % 4, '=');
  return Decode(padded, true);
}

Result<Bytes> RawURLDecodeStrict(std::string_view text) { return Decode(text, false); }

}  // namespace qz::base64
