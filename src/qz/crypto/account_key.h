// The account key (secret key): the long random code that, together with
// the master password, unlocks an account. Formats A2 and A3.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::crypto {

enum class AccountKeyFormat {
  A2 = 0,  // 25-character secret part
  A3 = 1,  // 26-character secret part
};

// "A2" or "A3".
std::string_view FormatName(AccountKeyFormat format);
// The length of the secret part: 25 (A2) or 26 (A3).
size_t SecretLength(AccountKeyFormat format);

// The digits 2 to 9 and the capital letters without I, O and U.
inline constexpr std::string_view kAccountKeyCharacters = "23456789ABCDEFGHJKLMNPQRSTVWXYZ";

class AccountKey {
 public:
  virtual ~AccountKey() = default;

  // "A2" or "A3".
  std::string Format() const { return std::string(FormatName(Kind())); }
  virtual AccountKeyFormat Kind() const = 0;
  // The 6-character key identifier.
  const std::string& UUID() const { return uuid_; }
  // The secret part.
  const std::string& Key() const { return key_; }
  // The display form: the format, the UUID and the secret part in groups
  // joined by "-" (A3-ABCDEF-GHJKLM-NPQRS-TVWXY-Z2345-6789A).
  virtual std::string String() const = 0;
  // The 32-byte account-key secret: HKDF-SHA256 with the secret part as
  // input, the UUID as salt and the format as info.
  Result<Bytes> HKDF() const;

 protected:
  AccountKey(std::string uuid, std::string key) : uuid_(std::move(uuid)), key_(std::move(key)) {}

 private:
  std::string uuid_;
  std::string key_;
};

using AccountKeyPtr = std::shared_ptr<const AccountKey>;

class accountKey2 final : public AccountKey {
 public:
  accountKey2(std::string uuid, std::string key) : AccountKey(std::move(uuid), std::move(key)) {}
  AccountKeyFormat Kind() const override { return AccountKeyFormat::A2; }
  std::string String() const override;
};

class accountKey3 final : public AccountKey {
 public:
  accountKey3(std::string uuid, std::string key) : AccountKey(std::move(uuid), std::move(key)) {}
  AccountKeyFormat Kind() const override { return AccountKeyFormat::A3; }
  std::string String() const override;
};

// Parses what the user typed or the configuration holds: upper-cases it,
// keeps only characters of the account-key set (dropping hyphens, spaces,
// 0, 1, I, O, U and everything else), and reads the format, the UUID and
// the secret part. Characters beyond the key are ignored.
// Errors: "invalid account key length.", "invalid account key format.".
Result<AccountKeyPtr> FindAccountKey(std::string_view text);

// A new random A3 key, drawn from the system's random source.
Result<AccountKeyPtr> NewRandomAccountKey();

}  // namespace qz::crypto
