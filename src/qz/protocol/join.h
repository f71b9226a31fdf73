// Joining: a person brings an invitation's token and the records that their
// browser made (the secret key, the password and every private key stay
// there), and the server stores them as a new user, or a new account and its
// owner. Also the change of the master password by a signed-in user. The
// bodies of the two join requests are plain JSON (there is no session yet);
// the password change is a session request like any other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qz/crypto/account_key.h"
#include "qz/crypto/jwk/jwk_message.h"
#include "qz/crypto/key_set.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/crypto/user_auth.h"
#include "qz/error.h"
#include "qz/json/record.h"
#include "qz/protocol/key_set.h"

namespace qz::protocol {

// What an invitation brings in: a new account with its owner, or a new
// user of an existing account.
inline constexpr char kJoinAccount[] = "account";
inline constexpr char kJoinUser[] = "user";

// What a joining user signs in with: the only SRP group and key derivation
// that new users get, made so and required so.
inline constexpr char kJoinSRPMethod[] = "SRPg-4096";
inline constexpr char kJoinDerivation[] = "PBES2g-HS256";

// The body of kJoinInvitation.
struct JoinInvitationRequest {
  std::string Token;

  static constexpr auto kJSON = json::Record<JoinInvitationRequest>(
      "JoinInvitationRequest", json::Member("token", &JoinInvitationRequest::Token));
};

// What the invitation is for, so that the page can make the records.
struct JoinInvitation {
  std::string Kind;         // kJoinAccount or kJoinUser
  std::string Email;
  std::string Name;
  std::string AccountUUID;  // empty for a new account
  uint32_t Iterations = 0;  // the PBKDF2 count the server wants

  static constexpr auto kJSON = json::Record<JoinInvitation>(
      "JoinInvitation",
      json::Member("kind", &JoinInvitation::Kind),
      json::Member("email", &JoinInvitation::Email),
      json::Member("name", &JoinInvitation::Name),
      json::Member("accountUuid", &JoinInvitation::AccountUUID),
      json::Member("iterations", &JoinInvitation::Iterations));
};

// The new user: its names, its secret key's format and ID, and what signs
// it in (the SRP salt and parameters, and the verifier as hex).
struct JoinUser {
  std::string UUID;
  std::string FirstName;
  std::string LastName;
  std::string KeyFormat;
  std::string KeyID;
  crypto::UserAuth UserAuth;
  std::string Verifier;

  static constexpr auto kJSON = json::Record<JoinUser>(
      "JoinUser",
      json::Member("uuid", &JoinUser::UUID),
      json::Member("firstName", &JoinUser::FirstName),
      json::Member("lastName", &JoinUser::LastName),
      json::Member("keyFormat", &JoinUser::KeyFormat),
      json::Member("keyId", &JoinUser::KeyID),
      json::Member("userAuth", &JoinUser::UserAuth),
      json::Member("verifier", &JoinUser::Verifier));
};

// The personal vault: its attributes under its own vault key.
struct JoinVault {
  std::string UUID;
  crypto::jwk::JwkMessage EncAttrs;

  static constexpr auto kJSON = json::Record<JoinVault>(
      "JoinVault",
      json::Member("uuid", &JoinVault::UUID),
      json::Member("encAttrs", &JoinVault::EncAttrs));
};

// The personal vault's key, encrypted to the user's primary key set.
struct JoinVaultAccess {
  crypto::jwk::JwkMessage EncVaultKey;

  static constexpr auto kJSON = json::Record<JoinVaultAccess>(
      "JoinVaultAccess", json::Member("encVaultKey", &JoinVaultAccess::EncVaultKey));
};

// A group of a new account (the recovery group, then the owners group),
// with the owner's copy of its key set and, for the owners group, its key
// set encrypted to the recovery group's key.
struct JoinGroup {
  std::string UUID;
  std::string Type;  // the store's group type: "R" or "O"
  crypto::jwk::PubKeyMsg PubKey;
  EncryptedKeySet Keyset;
  std::optional<EncryptedKeySet> RecoverableKeyset;

  static constexpr auto kJSON = json::Record<JoinGroup>(
      "JoinGroup",
      json::Member("uuid", &JoinGroup::UUID),
      json::Member("type", &JoinGroup::Type),
      json::Member("pubKey", &JoinGroup::PubKey),
      json::Member("keyset", &JoinGroup::Keyset),
      json::Member("recoverableKeyset", &JoinGroup::RecoverableKeyset));
};

// The body of kJoin.
struct JoinRequest {
  std::string Token;
  JoinUser User;
  EncryptedKeySet Keyset;  // the primary key set
  JoinVault Vault;
  JoinVaultAccess VaultAccess;
  std::optional<std::vector<JoinGroup>> Groups;  // a new account's only

  static constexpr auto kJSON = json::Record<JoinRequest>(
      "JoinRequest",
      json::Member("token", &JoinRequest::Token),
      json::Member("user", &JoinRequest::User),
      json::Member("keyset", &JoinRequest::Keyset),
      json::Member("vault", &JoinRequest::Vault),
      json::Member("vaultAccess", &JoinRequest::VaultAccess),
      json::Member("groups", &JoinRequest::Groups, json::kOmitEmpty));
};

// The reply to kJoin.
struct JoinReply {
  std::string AccountUUID;
  std::string UserUUID;
  std::string Email;

  static constexpr auto kJSON = json::Record<JoinReply>(
      "JoinReply",
      json::Member("accountUuid", &JoinReply::AccountUUID),
      json::Member("userUuid", &JoinReply::UserUUID),
      json::Member("email", &JoinReply::Email));
};

// The sealed body of kChangePassword: a new SRP salt and verifier, and the
// primary key set encrypted again under the new master unlock key.
struct PasswordChange {
  crypto::UserAuth UserAuth;
  std::string Verifier;
  EncryptedKeySet Keyset;

  static constexpr auto kJSON = json::Record<PasswordChange>(
      "PasswordChange",
      json::Member("userAuth", &PasswordChange::UserAuth),
      json::Member("verifier", &PasswordChange::Verifier),
      json::Member("keyset", &PasswordChange::Keyset));
};

// Making the records as a person's own client does: a new secret key, the
// SRP verifier, a primary key set under the master unlock key, the personal
// vault and, for a new account, its recovery and owners groups. The
// password and the secret key never leave the result's `secretKey`.
struct NewPerson {
  std::string kind;  // kJoinAccount or kJoinUser
  std::string email;
  std::string name;  // "first last"; may be empty
  std::string password;
  uint32_t iterations = 0;
};
struct MadeJoin {
  JoinRequest request;    // the token left empty
  std::string secretKey;  // display form, A3-...
};
Result<MadeJoin> MakeJoinRequest(const NewPerson& person);

// A master-password change: new SRP salt and verifier for the password,
// and the opened primary key set (serial number `sn`) encrypted again under
// the new master unlock key with a new salt.
Result<PasswordChange> MakePasswordChange(std::string_view email, std::string_view newPassword,
                                          const crypto::AccountKey& accountKey, const crypto::KeySet& primary,
                                          int64_t sn, uint32_t iterations);

}  // namespace qz::protocol
