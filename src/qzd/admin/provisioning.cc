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
#include "qzd/people/joining.h"

namespace qz::qzd::admin {
namespace {

using protocol::EncryptedKeySet;

constexpr size_t kSaltBytes = 16;
constexpr char kSrpMethod[] = "SRPg-4096";
constexpr char kDerivation[] = "PBES2g-HS256";

Result<std::string> newID() {
  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  return id.Short();
}

// A group of a new account whose key set its owner holds.
Result<protocol::JoinGroup> makeGroup(std::string_view type, const crypto::KeySet& keySet,
                                      const crypto::KeySet& owner) {
  protocol::JoinGroup g;
  QZ_ASSIGN_OR_RETURN(g.UUID, newID());
  g.Type = std::string(type);
  g.PubKey = crypto::jwk::PubKeyMsgFromPubKey(keySet.KeyPair.PublicKey());
  QZ_ASSIGN_OR_RETURN(g.Keyset, protocol::EncryptKeySetWithKeyPair(keySet, owner.KeyPair));
  return g;
}

Status validateInput(const NewUser& input) {
  QZ_RETURN_IF_ERROR(ValidateEmail(input.email));
  if (input.password.empty()) return Fail("the master password is empty");
  if (input.iterations == 0 || input.iterations > 0x7FFFFFFF)
    return Fail("iterations must be between 1 and 2147483647");
  return {};
}

people::Joiner joinerOf(const NewUser& input, std::string_view kind, std::string_view accountUUID) {
  return people::Joiner{std::string(kind), std::string(accountUUID), input.email, input.name, input.admin,
                        input.iterations};
}

}  // namespace

Result<MadeJoin> MakeJoinRequest(const NewUser& input, std::string_view kind) {
  MadeJoin out;
  protocol::JoinRequest& request = out.request;
  QZ_ASSIGN_OR_RETURN(crypto::AccountKeyPtr accountKey, crypto::NewRandomAccountKey());
  out.secretKey = accountKey->String();

  protocol::JoinUser& user = request.User;
  QZ_ASSIGN_OR_RETURN(user.UUID, newID());
  size_t space = input.name.find(' ');
  user.FirstName = input.name.substr(0, space);
  if (space != std::string::npos) user.LastName = input.name.substr(space + 1);
  user.KeyFormat = accountKey->Format();
  user.KeyID = accountKey->UUID();
  QZ_ASSIGN_OR_RETURN(Bytes srpSalt, crypto::RandomBytes(kSaltBytes));
  user.UserAuth = crypto::UserAuth{kSrpMethod, kDerivation, input.iterations, base64::RawURLEncode(srpSalt)};
  // The same x the client derives at sign-in, so the verifier matches it.
  QZ_ASSIGN_OR_RETURN(big::Int verifier,
                      crypto::ComputeVerifier(input.email, input.password, *accountKey, user.UserAuth));
  user.Verifier = verifier.Hex();

  // The primary key set, under the master unlock key with its own salt.
  QZ_ASSIGN_OR_RETURN(crypto::KeySet primary, crypto::NewRandomKeySet());
  QZ_ASSIGN_OR_RETURN(Bytes mukSalt, crypto::RandomBytes(kSaltBytes));
  QZ_ASSIGN_OR_RETURN(Bytes muk, crypto::ComputeMUK(kDerivation, input.email, input.password, *accountKey,
                                                    mukSalt, input.iterations));
  QZ_ASSIGN_OR_RETURN(request.Keyset, protocol::EncryptKeySetWithSymmetricKey(
                                          primary, crypto::NewSymmetricKey(protocol::kEncryptedByMP, muk)));
  request.Keyset.EncSymKey.Alg = kDerivation;
  request.Keyset.EncSymKey.P2C = input.iterations;
  request.Keyset.EncSymKey.P2S = base64::RawURLEncode(mukSalt);

  // The personal vault: its attributes under a new vault key, and that key
  // encrypted to the primary key set.
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey vaultKey, crypto::NewRandomSymmetricKey());
  QZ_ASSIGN_OR_RETURN(request.Vault.UUID, newID());
  json::Writer attrs;
  attrs.BeginObject()
      .Member("uuid", request.Vault.UUID)
      .Member("name", "Personal")
      .Member("type", "P")
      .Member("desc", "")
      .Member("color", "")
      .Member("avatar", "")
      .EndObject();
  QZ_ASSIGN_OR_RETURN(request.Vault.EncAttrs, vaultKey.Encrypt(attrs.str()));
  QZ_ASSIGN_OR_RETURN(request.VaultAccess.EncVaultKey, primary.KeyPair.Encrypt(vaultKey.Bytes()));

  if (kind == protocol::kJoinAccount) {
    QZ_ASSIGN_OR_RETURN(crypto::KeySet recoveryKeys, crypto::NewRandomKeySet());
    QZ_ASSIGN_OR_RETURN(crypto::KeySet ownersKeys, crypto::NewRandomKeySet());
    QZ_ASSIGN_OR_RETURN(auto recovery, makeGroup(store::kGroupTypeRecovery, recoveryKeys, primary));
    QZ_ASSIGN_OR_RETURN(auto owners, makeGroup(store::kGroupTypeOwners, ownersKeys, primary));
    // The owners group's key set can be recovered through the recovery group.
    QZ_ASSIGN_OR_RETURN(owners.RecoverableKeyset,
                        protocol::EncryptKeySetWithPubKey(ownersKeys, recoveryKeys.KeyPair.PublicKey()));
    request.Groups = std::vector<protocol::JoinGroup>{std::move(recovery), std::move(owners)};
  }
  return out;
}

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
  QZ_ASSIGN_OR_RETURN(MadeJoin made, MakeJoinRequest(owner, protocol::kJoinAccount));
  protocol::JoinReply joined;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(joined, people::Join(tx, joinerOf(owner, protocol::kJoinAccount, ""), made.request, now));
    return {};
  }));
  return Provisioned{joined.AccountUUID, joined.UserUUID, owner.email, made.secretKey, ""};
}

Result<Provisioned> AddUser(store::Store& store, std::string_view accountUUID, const NewUser& input,
                            int64_t now) {
  QZ_RETURN_IF_ERROR(validateInput(input));
  QZ_ASSIGN_OR_RETURN(MadeJoin made, MakeJoinRequest(input, protocol::kJoinUser));
  Provisioned out{std::string(accountUUID), made.request.User.UUID, input.email, made.secretKey, ""};
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto account, tx.FindAccount(accountUUID));
    if (!account) return Fail("no account " + std::string(accountUUID));
    if (input.admin) {
      QZ_ASSIGN_OR_RETURN(auto owners, tx.FindGroupByType(accountUUID, store::kGroupTypeOwners));
      if (!owners) return Fail("the account has no owners group");
      out.ownersGroupUUID = owners->uuid;
    }
    return people::Join(tx, joinerOf(input, protocol::kJoinUser, accountUUID), made.request, now).transform([](auto&&) {});
  }));
  return out;
}

}  // namespace qz::qzd::admin
