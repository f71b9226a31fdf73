#include "qzd/admin/provisioning.h"

#include <cctype>

#include "qz/base64/base64.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/derivation.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/crypto/key_set.h"
#include "qz/crypto/random.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/writer.h"
#include "qz/protocol/key_set.h"
#include "qz/uuid/uuid.h"
#include "qzd/audit/audit_log.h"
#include "qzd/replies/key_sets.h"

namespace qz::qzd::admin {
namespace {

using protocol::EncryptedKeySet;

constexpr size_t kSaltBytes = 16;
constexpr char kSRPMethod[] = "SRPg-4096";
constexpr char kDerivation[] = "PBES2g-HS256";
// Every permission bit of a vault: the owner's entry and the personal vault.
constexpr uint64_t kFullAccess = 0x7FFFFFFF;
// Every client kind may open the vault.
constexpr uint64_t kAllClients = 0xFFFFFFFF;

Result<std::string> newID() {
  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  return id.Short();
}

void splitName(std::string_view name, store::UserRecord& user) {
  size_t space = name.find(' ');
  user.firstName = std::string(name.substr(0, space));
  if (space != std::string_view::npos) user.lastName = std::string(name.substr(space + 1));
}

// Everything a user gets: the records to store, made before anything is
// stored, so that a failure leaves nothing behind.
struct UserKeys {
  store::UserRecord user;
  crypto::KeySet primary;
  store::KeySetRecord primaryRecord;
  store::VaultRecord personalVault;
  store::VaultAccessRecord personalAccess;
  std::string secretKey;
};

Result<UserKeys> makeUserKeys(std::string_view accountUUID, const NewUser& input, std::string_view type,
                              int64_t now) {
  UserKeys out;
  QZ_ASSIGN_OR_RETURN(crypto::AccountKeyPtr accountKey, crypto::NewRandomAccountKey());
  out.secretKey = accountKey->String();

  store::UserRecord& user = out.user;
  QZ_ASSIGN_OR_RETURN(user.uuid, newID());
  user.accountUUID = std::string(accountUUID);
  user.email = input.email;
  splitName(input.name, user);
  user.state = store::kUserStateActive;
  user.type = std::string(type);
  user.keyFormat = accountKey->Format();
  user.keyID = accountKey->UUID();
  QZ_ASSIGN_OR_RETURN(Bytes srpSalt, crypto::RandomBytes(kSaltBytes));
  user.auth = crypto::UserAuth{kSRPMethod, kDerivation, input.iterations, base64::RawURLEncode(srpSalt)};
  // The same x the client derives at sign-in, so the verifier matches it.
  QZ_ASSIGN_OR_RETURN(big::Int verifier,
                      crypto::ComputeVerifier(input.email, input.password, *accountKey, user.auth));
  user.verifierHex = verifier.Hex();
  user.createdAt = user.updatedAt = now;

  // The primary key set, under the master unlock key with its own salt.
  QZ_ASSIGN_OR_RETURN(out.primary, crypto::NewRandomKeySet());
  QZ_ASSIGN_OR_RETURN(Bytes mukSalt, crypto::RandomBytes(kSaltBytes));
  QZ_ASSIGN_OR_RETURN(Bytes muk, crypto::ComputeMUK(kDerivation, input.email, input.password, *accountKey,
                                                    mukSalt, input.iterations));
  QZ_ASSIGN_OR_RETURN(EncryptedKeySet primary,
                      protocol::EncryptKeySetWithSymmetricKey(
                          out.primary, crypto::NewSymmetricKey(protocol::kEncryptedByMP, muk)));
  primary.EncSymKey.Alg = kDerivation;
  primary.EncSymKey.P2C = input.iterations;
  primary.EncSymKey.P2S = base64::RawURLEncode(mukSalt);
  out.primaryRecord = replies::KeySetRecordOf(user.uuid, primary, now);

  // The personal vault: its attributes under a new vault key, and that key
  // encrypted to the primary key set.
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey vaultKey, crypto::NewRandomSymmetricKey());
  store::VaultRecord& vault = out.personalVault;
  QZ_ASSIGN_OR_RETURN(vault.uuid, newID());
  vault.accountUUID = std::string(accountUUID);
  vault.type = "P";
  vault.createdAt = vault.updatedAt = now;
  vault.clientAccess = kAllClients;
  json::Writer attrs;
  attrs.BeginObject()
      .Member("uuid", vault.uuid)
      .Member("name", "Personal")
      .Member("type", "P")
      .Member("desc", "")
      .Member("color", "")
      .Member("avatar", "")
      .EndObject();
  QZ_ASSIGN_OR_RETURN(auto encAttrs, vaultKey.Encrypt(attrs.str()));
  vault.encAttrsJSON = json::Encode(encAttrs);

  QZ_ASSIGN_OR_RETURN(auto encVaultKey, out.primary.KeyPair.Encrypt(vaultKey.Bytes()));
  store::VaultAccessRecord& access = out.personalAccess;
  access.vaultUUID = vault.uuid;
  access.accessorType = "user";
  access.accessorUUID = user.uuid;
  access.acl = kFullAccess;
  access.vaultKeySN = 1;
  access.encryptedBy = out.primary.KID;
  access.encVaultKeyJSON = json::Encode(encVaultKey);
  return out;
}

Status storeUserKeys(store::Tx& tx, const UserKeys& keys) {
  QZ_RETURN_IF_ERROR(tx.InsertUser(keys.user));
  QZ_RETURN_IF_ERROR(tx.InsertKeySet(keys.primaryRecord));
  QZ_RETURN_IF_ERROR(tx.InsertVault(keys.personalVault));
  return tx.InsertVaultAccess(keys.personalAccess);
}

Status requireUnusedEmail(store::Tx& tx, std::string_view email) {
  QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByEmail(email));
  if (user) return Fail("the e-mail address " + std::string(email) + " is already in use");
  QZ_ASSIGN_OR_RETURN(auto alias, tx.FindEmailAlias(email));
  if (alias) return Fail("the e-mail address " + std::string(email) + " belonged to another user");
  return {};
}

// A group whose key set the owner holds through a membership.
struct NewGroup {
  crypto::KeySet keySet;
  store::GroupRecord record;
  store::KeySetRecord memberCopy;
  store::MembershipRecord membership;
};

Result<NewGroup> makeGroup(std::string_view accountUUID, std::string_view type, std::string_view name,
                           const UserKeys& owner, int64_t now) {
  NewGroup g;
  QZ_ASSIGN_OR_RETURN(g.keySet, crypto::NewRandomKeySet());
  QZ_ASSIGN_OR_RETURN(g.record.uuid, newID());
  g.record.accountUUID = std::string(accountUUID);
  g.record.type = std::string(type);
  g.record.name = std::string(name);
  g.record.state = "A";
  g.record.pubKeyJSON = json::Encode(crypto::jwk::PubKeyMsgFromPubKey(g.keySet.KeyPair.PublicKey()));
  g.record.createdAt = g.record.updatedAt = now;

  QZ_ASSIGN_OR_RETURN(EncryptedKeySet copy,
                      protocol::EncryptKeySetWithKeyPair(g.keySet, owner.primary.KeyPair));
  g.memberCopy = replies::KeySetRecordOf(owner.user.uuid, copy, now);
  g.membership = store::MembershipRecord{g.record.uuid, owner.user.uuid, "A", store::kMembershipActive, 0,
                                         copy.UUID, now, now};
  return g;
}

Status storeGroup(store::Tx& tx, const NewGroup& g) {
  QZ_RETURN_IF_ERROR(tx.InsertGroup(g.record));
  QZ_RETURN_IF_ERROR(tx.InsertKeySet(g.memberCopy));
  return tx.InsertMembership(g.membership);
}

Status validateInput(const NewUser& input) {
  QZ_RETURN_IF_ERROR(ValidateEmail(input.email));
  if (input.password.empty()) return Fail("the master password is empty");
  if (input.iterations == 0 || input.iterations > 0x7FFFFFFF)
    return Fail("iterations must be between 1 and 2147483647");
  return {};
}

}  // namespace

Status ValidateEmail(std::string_view email) {
  if (email.empty()) return Fail("the e-mail address is empty");
  size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == email.size() ||
      email.find('@', at + 1) != std::string_view::npos)
    return Fail("the e-mail address must have one \"@\" between two parts");
  for (unsigned char c : email)
    if (c <= 0x20 || c == 0x7f) return Fail("the e-mail address contains white space or control characters");
  return {};
}

Result<Provisioned> CreateAccount(store::Store& store, const NewUser& owner, int64_t now) {
  QZ_RETURN_IF_ERROR(validateInput(owner));
  store::AccountRecord account;
  QZ_ASSIGN_OR_RETURN(account.uuid, newID());
  account.type = "B";
  account.name = owner.name.empty() ? owner.email : owner.name;
  account.state = "A";
  account.createdAt = now;

  QZ_ASSIGN_OR_RETURN(UserKeys keys, makeUserKeys(account.uuid, owner, store::kUserTypeOwner, now));
  QZ_ASSIGN_OR_RETURN(NewGroup recovery, makeGroup(account.uuid, store::kGroupTypeRecovery, "Recovery", keys, now));
  QZ_ASSIGN_OR_RETURN(NewGroup owners, makeGroup(account.uuid, store::kGroupTypeOwners, "Owners", keys, now));
  // The owners group's key set can be recovered through the recovery group.
  QZ_ASSIGN_OR_RETURN(EncryptedKeySet recoverable,
                      protocol::EncryptKeySetWithPubKey(owners.keySet, recovery.keySet.KeyPair.PublicKey()));
  owners.record.recoverableKeysetJSON = json::Encode(recoverable);

  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_RETURN_IF_ERROR(requireUnusedEmail(tx, owner.email));
    QZ_RETURN_IF_ERROR(tx.InsertAccount(account));
    QZ_RETURN_IF_ERROR(storeUserKeys(tx, keys));
    QZ_RETURN_IF_ERROR(storeGroup(tx, recovery));
    QZ_RETURN_IF_ERROR(storeGroup(tx, owners));
    QZ_RETURN_IF_ERROR(audit::Record(tx, account.uuid, keys.user.uuid, now, {audit::kCreate, audit::kAccount, account.uuid}));
    return audit::Record(tx, account.uuid, keys.user.uuid, now, {audit::kCreate, audit::kUser, keys.user.uuid});
  }));
  return Provisioned{account.uuid, keys.user.uuid, owner.email, keys.secretKey, ""};
}

Result<Provisioned> AddUser(store::Store& store, std::string_view accountUUID, const NewUser& input,
                            int64_t now) {
  QZ_RETURN_IF_ERROR(validateInput(input));
  const char* type = input.admin ? store::kUserTypeAdmin : store::kUserTypeRegular;
  QZ_ASSIGN_OR_RETURN(UserKeys keys, makeUserKeys(accountUUID, input, type, now));
  Provisioned made{std::string(accountUUID), keys.user.uuid, input.email, keys.secretKey, ""};
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto account, tx.FindAccount(accountUUID));
    if (!account) return Fail("no account " + std::string(accountUUID));
    QZ_RETURN_IF_ERROR(requireUnusedEmail(tx, input.email));
    QZ_RETURN_IF_ERROR(storeUserKeys(tx, keys));
    if (input.admin) {
      QZ_ASSIGN_OR_RETURN(auto owners, tx.FindGroupByType(accountUUID, store::kGroupTypeOwners));
      if (!owners) return Fail("the account has no owners group");
      made.ownersGroupUUID = owners->uuid;
    }
    return audit::Record(tx, accountUUID, keys.user.uuid, now, {audit::kCreate, audit::kUser, keys.user.uuid});
  }));
  return made;
}

}  // namespace qz::qzd::admin
