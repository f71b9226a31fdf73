// Rows of the account directory: accounts and their users.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/crypto/user_auth.h"

namespace qz::qzd::store {

struct AccountRecord {
  std::string uuid;
  std::string type;   // "B" for the accounts qzd creates
  std::string name;
  std::string state;  // "A" active
  int64_t createdAt = 0;  // Unix seconds, like every time in the store
};

// User types: the account's owner, administrators and regular members.
inline constexpr char kUserTypeOwner[] = "O";
inline constexpr char kUserTypeAdmin[] = "A";
inline constexpr char kUserTypeRegular[] = "R";
// User states: active, or suspended (no sign-in).
inline constexpr char kUserStateActive[] = "A";
inline constexpr char kUserStateSuspended[] = "S";

struct UserRecord {
  std::string uuid;
  std::string accountUUID;
  std::string email;  // as provisioned; looked up without regard to ASCII case
  std::string firstName;
  std::string lastName;
  std::string state;
  std::string type;
  std::string keyFormat;  // secret-key format, "A3"
  std::string keyID;      // the secret key's 6-character ID
  crypto::UserAuth auth;  // SRP method, algorithm, iterations and salt
  std::string verifierHex;  // v = g^x mod N, lower-case hex
  uint32_t keysetVersion = 1;
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  int64_t lastAuthAt = 0;
};

// The key that e-mail addresses are stored and looked up under: the address
// in ASCII lower case.
std::string EmailKey(std::string_view email);

}  // namespace qz::qzd::store
