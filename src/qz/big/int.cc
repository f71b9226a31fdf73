/*
 * Wraps OpenSSL's BIGNUM in a value type that can be copied, moved, compared and turned into text
 * or bytes. Every Int owns one BIGNUM, which is overwritten when freed, and a flag beside it marks
 * a value that is not a number. Text that cannot be read yields that marked value, while failed
 * allocations throw, or end the program in the move constructor.
 */
#include "qz/big/int.h"

#include <climits>
#include <new>

#include "qz/secret_bytes.h"

namespace qz::big {
namespace {

BIGNUM* NewBn() {
  BIGNUM* bn = BN_new();
  if (!bn) throw std::bad_alloc();
  return bn;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

Int::Int() : bn_(NewBn()) {}

Int::Int(uint64_t value) : bn_(NewBn()) {
  // BN_set_word takes a single BN_ULONG, so a platform with 32-bit words must fail to build rather
  // than lose the upper half.
  static_assert(sizeof(BN_ULONG) >= sizeof(uint64_t));
  BN_set_word(bn_, static_cast<BN_ULONG>(value));
}

Int::~Int() { BN_clear_free(bn_); }

Int::Int(const Int& other) : bn_(NewBn()), defined_(other.defined_) {
  if (!BN_copy(bn_, other.bn_)) throw std::bad_alloc();
}

// A moved-from Int is zero, not empty: bn() is never null.
Int::Int(Int&& other) noexcept : bn_(other.bn_), defined_(other.defined_) {
  // The source needs a new number of its own. A noexcept function cannot report a failed
  // allocation by throwing, hence the terminate.
  other.bn_ = BN_new();
  other.defined_ = true;
  if (!other.bn_) std::terminate();
}

Int& Int::operator=(const Int& other) {
  if (this != &other) {
    if (!BN_copy(bn_, other.bn_)) throw std::bad_alloc();
    defined_ = other.defined_;
  }
  return *this;
}

// Swapping allocates nothing and makes self-assignment harmless. The source is left with this
// object's former value, not zero, and clears it when destroyed.
Int& Int::operator=(Int&& other) noexcept {
  std::swap(bn_, other.bn_);
  std::swap(defined_, other.defined_);
  return *this;
}

Int Int::NotANumber() {
  // The BIGNUM stays zero, which is what arithmetic through bn() sees.
  Int n;
  n.defined_ = false;
  return n;
}

bool Int::IsZero() const { return BN_is_zero(bn_); }
bool Int::IsNegative() const { return BN_is_negative(bn_); }
int Int::BitLength() const { return BN_num_bits(bn_); }

std::string Int::Hex() const {
  if (!defined_) return "NaN";
  if (BN_is_zero(bn_)) return "0";
  static constexpr char kDigits[] = "0123456789abcdef";
  // The number may be a secret (the SRP x): its bytes are wiped, and the
  // text is made in one allocation so that growth leaves no partial copies.
  const SecretBytes magnitude = ToBytes();
  std::string out;
  out.reserve(magnitude.size() * 2 + 1);
  if (IsNegative()) out += '-';
  // ToBytes drops zero bytes but not a zero upper half: 0xabc arrives as 0a bc, and skipping the
  // first nibble gives "abc".
  bool leading = true;
  for (unsigned char c : magnitude.View()) {
    for (int nibble : {c >> 4, c & 15}) {
      if (leading && nibble == 0) continue;
      leading = false;
      out += kDigits[nibble];
    }
  }
  return out;
}

std::string Int::Decimal() const {
  if (!defined_) return "NaN";
  char* text = BN_bn2dec(bn_);
  if (!text) throw std::bad_alloc();
  std::string out(text);
  // BN_bn2dec allocates with OpenSSL's allocator, so the text must go back through OPENSSL_free.
  OPENSSL_free(text);
  return out;
}

// The sign is lost: 5 and -5 both give the single byte 05.
Bytes Int::ToBytes() const {
  Bytes out(static_cast<size_t>(BN_num_bytes(bn_)), '\0');
  BN_bn2bin(bn_, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::strong_ordering Int::operator<=>(const Int& other) const {
  // Not a number sorts below every defined value, negative ones included.
  if (defined_ != other.defined_) return defined_ ? std::strong_ordering::greater
                                                  : std::strong_ordering::less;
  if (!defined_) return std::strong_ordering::equal;
  int c = BN_cmp(bn_, other.bn_);
  return c < 0 ? std::strong_ordering::less
               : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// The prefix is looked for before the sign, so "0x-1f" reads as -31, while "-0x1f" is not a number
// because of its "x".
Int BigIntFromString(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text)
    if (c != ' ') s += c;
  std::string_view rest = s;
  if (rest.starts_with("0x")) rest.remove_prefix(2);
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  // A hexadecimal digit is four bits, so this limit keeps the bit count within an int.
  if (rest.empty() || rest.size() > INT_MAX / 4) return Int::NotANumber();
  // BN_hex2bn stops quietly at the first other character and would read "12g4" as 0x12, so the
  // whole text is checked beforehand.
  for (char c : rest)
    if (!IsHexDigit(c)) return Int::NotANumber();

  Int n;
  // Given a non-null pointer, BN_hex2bn fills that BIGNUM instead of making a new one, so n keeps
  // its ownership.
  BIGNUM* bn = n.bn();
  std::string digits(rest);
  if (!BN_hex2bn(&bn, digits.c_str())) return Int::NotANumber();
  BN_set_negative(n.bn(), negative ? 1 : 0);  // ignored for zero
  return n;
}

Int BigIntFromBytes(std::string_view bytes) {
  Int n;
  // BN_bin2bn takes an int length, so longer input is refused before the cast could cut it.
  if (bytes.size() > INT_MAX ||
      !BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<int>(bytes.size()), n.bn()))
    throw std::bad_alloc();
  return n;
}

}  // namespace qz::big
