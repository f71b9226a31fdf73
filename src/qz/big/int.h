// Arbitrary-precision integers over OpenSSL's BIGNUM, for SRP and RSA.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <openssl/bn.h>

#include "qz/error.h"

namespace qz::big {

// An integer of any size, or "not a number": the value that text which is
// not hexadecimal reads as. Not a number behaves as zero in arithmetic and
// compares equal only to itself.
class Int {
 public:
  Int();  // zero
  explicit Int(uint64_t value);
  ~Int();
  Int(const Int& other);
  Int(Int&& other) noexcept;
  Int& operator=(const Int& other);
  Int& operator=(Int&& other) noexcept;

  static Int NotANumber();

  bool IsDefined() const { return defined_; }
  bool IsZero() const;
  bool IsNegative() const;
  int BitLength() const;

  // Lower-case hexadecimal without prefix or leading zeros ("0" for zero,
  // "-" in front of a negative number, "NaN" when not a number).
  std::string Hex() const;
  // Decimal text (tests and diagnostics).
  std::string Decimal() const;
  // The magnitude as minimal unsigned big-endian bytes: no leading zero
  // bytes, and no bytes at all for zero.
  Bytes ToBytes() const;

  std::strong_ordering operator<=>(const Int& other) const;
  bool operator==(const Int& other) const { return (*this <=> other) == 0; }

  // The underlying BIGNUM, never null, for arithmetic with OpenSSL.
  const BIGNUM* bn() const { return bn_; }
  BIGNUM* bn() { return bn_; }

 private:
  BIGNUM* bn_;
  bool defined_ = true;
};

// Reads hexadecimal text: every space (U+0020) is removed, then a leading
// lower-case "0x", then an optional sign and the digits are read. Text
// that is not hexadecimal after this gives Int::NotANumber(); no error.
Int BigIntFromString(std::string_view text);

// Reads the bytes as an unsigned big-endian number (no bytes give zero).
Int BigIntFromBytes(std::string_view bytes);

}  // namespace qz::big
