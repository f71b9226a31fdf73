// Accounts and their users: the rows, and what a transaction can read and
// change of them. A user's key sets belong here too: they are the user's
// keys, whether the primary set or copies of its groups' sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/crypto/user_auth.h"
#include "qz/error.h"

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

// One user's copy of a key set: the primary set (encrypted by "mp") or a
// group's set encrypted to the user's primary set. JSON members are kept as
// the compact JSON text the client reads back.
struct KeySetRecord {
  std::string ownerUUID;    // the user who can open it
  std::string uuid;
  std::string encryptedBy;  // "mp" or the ID of the key set that encrypted it
  int64_t sn = 1;
  std::string encSymKeyJSON;
  std::string encPriKeyJSON;
  std::string pubKeyJSON;
  std::string encSPriKeyJSON = "null";
  std::string sPubKeyJSON = "null";
  int64_t createdAt = 0;
};

class AccountReads {
 public:
  virtual ~AccountReads() = default;

  virtual Result<std::optional<AccountRecord>> FindAccount(std::string_view uuid) = 0;
  // Every account, oldest first (those made in the same second by UUID).
  virtual Result<std::vector<AccountRecord>> ListAccounts() = 0;
  // E-mail addresses match without regard to ASCII case.
  virtual Result<std::optional<UserRecord>> FindUserByEmail(std::string_view email) = 0;
  virtual Result<std::optional<UserRecord>> FindUserByUUID(std::string_view uuid) = 0;
  // The account's users, oldest first (those made in the same second by
  // UUID); none for an unknown account.
  virtual Result<std::vector<UserRecord>> ListUsers(std::string_view accountUUID) = 0;
  // The user an earlier e-mail address belonged to.
  virtual Result<std::optional<std::string>> FindEmailAlias(std::string_view email) = 0;
  // A user's key sets in the order they were stored (the primary set first).
  virtual Result<std::vector<KeySetRecord>> ListKeySets(std::string_view ownerUUID) = 0;
};

class AccountWrites {
 public:
  virtual ~AccountWrites() = default;

  virtual Status InsertAccount(const AccountRecord& account) = 0;
  // Fails when another user has the e-mail address in any case.
  virtual Status InsertUser(const UserRecord& user) = 0;
  // Replaces e-mail, state, SRP parameters and salt, verifier, updated and
  // last-auth times of the user.
  virtual Status UpdateUser(const UserRecord& user) = 0;
  // Deletes the user, and with it its key sets, earlier e-mail addresses,
  // group memberships and second factors. Fails when there is no such user.
  virtual Status DeleteUser(std::string_view uuid) = 0;
  // An e-mail address a user had before; lookups with it are redirected.
  virtual Status PutEmailAlias(std::string_view oldEmail, std::string_view userUUID) = 0;
  virtual Status DeleteEmailAlias(std::string_view email) = 0;
  virtual Status InsertKeySet(const KeySetRecord& keySet) = 0;
  // Replaces the encrypted parts of one user's copy of a key set.
  virtual Status UpdateKeySet(const KeySetRecord& keySet) = 0;
  // Deletes one user's copy of a key set; fails when the user has none.
  virtual Status DeleteKeySet(std::string_view ownerUUID, std::string_view uuid) = 0;
};

}  // namespace qz::qzd::store
