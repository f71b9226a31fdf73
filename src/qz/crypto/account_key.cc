/*
 * Turns account keys into text and back, and draws new ones. Parsing reduces the input to
 * characters of the key set, reads the format from the first two and cuts the rest by fixed
 * lengths; printing puts the hyphens back. SecretLength gives parsing and key creation the same
 * lengths.
 */
#include "qz/crypto/account_key.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "qz/crypto/derivation.h"
#include "qz/unicode/case_mapping.h"

namespace qz::crypto {
namespace {

constexpr size_t kUUIDLength = 6;

bool InCharacterSet(char c) { return kAccountKeyCharacters.find(c) != std::string_view::npos; }

// Joins the prefix and the groups of `text` of the given sizes with "-";
// the last group takes the rest.
std::string Grouped(std::string_view prefix, std::string_view text,
                    std::initializer_list<size_t> sizes) {
  std::string out(prefix);
  for (size_t size : sizes) {
    // Caps the group at what is left, since remove_prefix past the end is undefined. A
    // 26-character secret with sizes 6, 5, 5, 5 leaves 5 for the last group.
    size_t n = std::min(size, text.size());
    out += '-';
    out += text.substr(0, n);
    text.remove_prefix(n);
  }
  out += '-';
  out += text;
  return out;
}

// `count` characters drawn uniformly from the account-key set: bytes of
// 248 and above are rejected so that every character is equally likely.
Result<std::string> RandomCharacters(size_t count) {
  // The set has 31 characters and 256 % 31 is 8, so the limit is 248 and each character owns
  // exactly 8 byte values. Byte 33, for example, gives index 2, which is '4'.
  constexpr unsigned kLimit = 256 - 256 % kAccountKeyCharacters.size();
  std::string out;
  unsigned char buffer[64];
  while (out.size() < count) {
    if (RAND_bytes(buffer, sizeof buffer) != 1) return Fail("random source failed");
    for (unsigned char b : buffer) {
      if (b >= kLimit || out.size() == count) continue;
      out += kAccountKeyCharacters[b % kAccountKeyCharacters.size()];
    }
  }
  OPENSSL_cleanse(buffer, sizeof buffer);
  return out;
}

}  // namespace

std::string_view FormatName(AccountKeyFormat format) {
  return format == AccountKeyFormat::A2 ? "A2" : "A3";
}

size_t SecretLength(AccountKeyFormat format) { return format == AccountKeyFormat::A2 ? 25 : 26; }

// The crypto:: qualifier is needed: plain HKDF would find this member function, which takes no
// arguments.
Result<Bytes> AccountKey::HKDF() const { return crypto::HKDF(key_, uuid_, Format()); }

std::string accountKey2::String() const { return Grouped("A2-" + UUID(), Key(), {5, 5, 5, 5}); }
std::string accountKey3::String() const { return Grouped("A3-" + UUID(), Key(), {6, 5, 5, 5}); }

Result<AccountKeyPtr> FindAccountKey(std::string_view text) {
  std::string kept;
  for (char c : unicode::ToUpper(text))
    if (InCharacterSet(c)) kept += c;
  if (kept.size() < 2) return Fail("invalid account key length.");

  AccountKeyFormat format;
  // A, 2 and 3 belong to the key set, so the prefix survives the filtering above.
  if (kept.starts_with("A2")) format = AccountKeyFormat::A2;
  else if (kept.starts_with("A3")) format = AccountKeyFormat::A3;
  else return Fail("invalid account key format.");

  size_t secretLength = SecretLength(format);
  // The full length depends on the format, hence this second check: 2 + 6 + 26 = 34 characters for
  // A3, 33 for A2.
  if (kept.size() < 2 + kUUIDLength + secretLength) return Fail("invalid account key length.");
  std::string uuid = kept.substr(2, kUUIDLength);
  std::string secret = kept.substr(2 + kUUIDLength, secretLength);
  // Has to follow the two substr calls, which copy from kept, because it overwrites the text with
  // zeros.
  OPENSSL_cleanse(kept.data(), kept.size());
  if (format == AccountKeyFormat::A2)
    return std::make_shared<accountKey2>(std::move(uuid), std::move(secret));
  return std::make_shared<accountKey3>(std::move(uuid), std::move(secret));
}

Result<AccountKeyPtr> NewRandomAccountKey() {
  QZ_ASSIGN_OR_RETURN(std::string uuid, RandomCharacters(kUUIDLength));
  QZ_ASSIGN_OR_RETURN(std::string secret, RandomCharacters(SecretLength(AccountKeyFormat::A3)));
  return std::make_shared<accountKey3>(std::move(uuid), std::move(secret));
}

}  // namespace qz::crypto
