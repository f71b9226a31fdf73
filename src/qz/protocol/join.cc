/*
 * Makes the records that a client sends to join or to change its password. Both paths share two
 * helpers: one makes the SRP verifier, the other encrypts the primary key set under a key derived
 * from the password and the account key, each with its own random salt. Joining also makes a
 * personal vault whose key is encrypted to the primary key set and, for a new account, two groups
 * whose key sets are encrypted to it too.
 */
#include "qz/protocol/join.h"

#include <tuple>
#include <utility>

#include "qz/base64/base64.h"
#include "qz/crypto/derivation.h"
#include "qz/crypto/jwk/rsa_key_json.h"
#include "qz/crypto/random.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/writer.h"
#include "qz/protocol/group.h"
#include "qz/uuid/uuid.h"

namespace qz::protocol {
namespace {

constexpr size_t kSaltBytes = 16;

Result<std::string> newID() {
  QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
  return id.Short();
}

// New SRP parameters and the verifier of the password under them.
Result<std::pair<crypto::UserAuth, std::string>> newSignin(std::string_view email, std::string_view password,
                                                           const crypto::AccountKey& accountKey, uint32_t iterations) {
  QZ_ASSIGN_OR_RETURN(Bytes salt, crypto::RandomBytes(kSaltBytes));
  // The encoded salt goes into the same parameters that the verifier is computed from, so what is
  // sent describes exactly how the verifier was made.
  crypto::UserAuth auth{kJoinSRPMethod, kJoinDerivation, iterations, base64::RawURLEncode(salt)};
  // The same x the client derives at sign-in, so the verifier matches it.
  QZ_ASSIGN_OR_RETURN(big::Int verifier, crypto::ComputeVerifier(email, password, accountKey, auth));
  return std::pair{auth, verifier.Hex()};
}

// The primary key set under the master unlock key, with its own salt.
Result<EncryptedKeySet> sealPrimary(std::string_view email, std::string_view password,
                                    const crypto::AccountKey& accountKey, const crypto::KeySet& primary,
                                    uint32_t iterations) {
  QZ_ASSIGN_OR_RETURN(Bytes salt, crypto::RandomBytes(kSaltBytes));
  QZ_ASSIGN_OR_RETURN(Bytes muk, crypto::ComputeMUK(kJoinDerivation, email, password, accountKey, salt, iterations));
  QZ_ASSIGN_OR_RETURN(EncryptedKeySet set,
                      EncryptKeySetWithSymmetricKey(primary, crypto::NewSymmetricKey(kEncryptedByMP, muk)));
  // These fields must repeat what was passed to ComputeMUK above, because the key can be derived
  // again from the password only with the same method, count and salt.
  set.EncSymKey.Alg = kJoinDerivation;
  set.EncSymKey.P2C = iterations;
  set.EncSymKey.P2S = base64::RawURLEncode(salt);
  return set;
}

// A group of a new account whose key set its owner holds.
Result<JoinGroup> makeGroup(std::string_view type, const crypto::KeySet& keySet, const crypto::KeySet& owner) {
  // The recoverable key set stays unset here; the caller fills it in for the owners group.
  JoinGroup g;
  QZ_ASSIGN_OR_RETURN(g.UUID, newID());
  g.Type = std::string(type);
  g.PubKey = crypto::jwk::PubKeyMsgFromPubKey(keySet.KeyPair.PublicKey());
  QZ_ASSIGN_OR_RETURN(g.Keyset, EncryptKeySetWithKeyPair(keySet, owner.KeyPair));
  return g;
}

}  // namespace

Result<MadeJoin> MakeJoinRequest(const NewPerson& person) {
  MadeJoin out;
  JoinRequest& request = out.request;
  QZ_ASSIGN_OR_RETURN(crypto::AccountKeyPtr accountKey, crypto::NewRandomAccountKey());
  out.secretKey = accountKey->String();

  JoinUser& user = request.User;
  QZ_ASSIGN_OR_RETURN(user.UUID, newID());
  // Splits at the first space: "Ann Lee Roe" gives "Ann" and "Lee Roe". Without a space, substr
  // takes the whole name as the first name and the last name stays empty.
  size_t space = person.name.find(' ');
  user.FirstName = person.name.substr(0, space);
  if (space != std::string::npos) user.LastName = person.name.substr(space + 1);
  user.KeyFormat = accountKey->Format();
  user.KeyID = accountKey->UUID();
  QZ_ASSIGN_OR_RETURN(auto signin, newSignin(person.email, person.password, *accountKey, person.iterations));
  std::tie(user.UserAuth, user.Verifier) = std::move(signin);

  QZ_ASSIGN_OR_RETURN(crypto::KeySet primary, crypto::NewRandomKeySet());
  QZ_ASSIGN_OR_RETURN(request.Keyset,
                      sealPrimary(person.email, person.password, *accountKey, primary, person.iterations));

  // The personal vault: its attributes under a new vault key, and that key
  // encrypted to the primary key set.
  QZ_ASSIGN_OR_RETURN(crypto::SymmetricKey vaultKey, crypto::NewRandomSymmetricKey());
  // The ID must exist before the attributes are written, since they carry it inside the encrypted
  // text.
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

  // For any other kind the groups stay unset, and the JSON leaves them out.
  if (person.kind == kJoinAccount) {
    QZ_ASSIGN_OR_RETURN(crypto::KeySet recoveryKeys, crypto::NewRandomKeySet());
    QZ_ASSIGN_OR_RETURN(crypto::KeySet ownersKeys, crypto::NewRandomKeySet());
    QZ_ASSIGN_OR_RETURN(JoinGroup recovery, makeGroup(kGroupTypeRecovery, recoveryKeys, primary));
    QZ_ASSIGN_OR_RETURN(JoinGroup owners, makeGroup(kGroupTypeOwners, ownersKeys, primary));
    // The owners group's key set can be recovered through the recovery group.
    QZ_ASSIGN_OR_RETURN(owners.RecoverableKeyset,
                        EncryptKeySetWithPubKey(ownersKeys, recoveryKeys.KeyPair.PublicKey()));
    request.Groups = std::vector<JoinGroup>{std::move(recovery), std::move(owners)};
  }
  return out;
}

// The verifier and the key set's encryption both depend on the password, so they are renewed
// together. The primary key set itself stays the same, so whatever was encrypted to its key pair
// can still be opened.
Result<PasswordChange> MakePasswordChange(std::string_view email, std::string_view newPassword,
                                          const crypto::AccountKey& accountKey, const crypto::KeySet& primary,
                                          int64_t sn, uint32_t iterations) {
  PasswordChange change;
  QZ_ASSIGN_OR_RETURN(auto signin, newSignin(email, newPassword, accountKey, iterations));
  std::tie(change.UserAuth, change.Verifier) = std::move(signin);
  QZ_ASSIGN_OR_RETURN(change.Keyset, sealPrimary(email, newPassword, accountKey, primary, iterations));
  // Only the encryption around the key set is new, so it takes the serial number that the caller
  // passes.
  change.Keyset.SN = sn;
  return change;
}

}  // namespace qz::protocol
