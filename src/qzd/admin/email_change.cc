/*
 * Moves a user to a new e-mail address by deriving again everything that depends on the address.
 * ChangeEmail reads the user and the primary key set in a first transaction, proves the given
 * secrets against them, and computes the new verifier and the rewrapped key with no transaction
 * open. A second transaction checks that the user is still the one read, then writes user, key
 * set, alias and audit entry together.
 */
#include "qzd/admin/email_change.h"

#include "qz/crypto/account_key.h"
#include "qz/crypto/derivation.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/key_set.h"
#include "qzd/admin/provisioning.h"
#include "qzd/admin/second_factors.h"
#include "qzd/audit/audit_log.h"

namespace qz::qzd::admin {
namespace {

using protocol::EncryptedSymmetricKey;

struct Current {
  store::UserRecord user;
  store::KeySetRecord primary;
};

Result<Current> readCurrent(store::Store& store, std::string_view email) {
  Current current;
  QZ_RETURN_IF_ERROR(store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(current.user, RequireUser(tx, email));
    QZ_ASSIGN_OR_RETURN(auto keySets, tx.ListKeySets(current.user.uuid));
    for (auto& k : keySets) {
      // The primary key set is the one encrypted by the master password's key; the search stops at
      // the first such set.
      if (k.encryptedBy == protocol::kEncryptedByMP) {
        current.primary = std::move(k);
        return {};
      }
    }
    return Fail("the user has no primary key set");
  }));
  return current;
}

// The primary key set's symmetric key, re-encrypted under the unlock key
// that the new address gives (same algorithm, salt and iterations).
Result<std::string> rewrapPrimary(const Current& current, const crypto::AccountKey& key,
                                  const EmailChange& change) {
  QZ_ASSIGN_OR_RETURN(auto encSymKey, json::Decode<EncryptedSymmetricKey>(current.primary.encSymKeyJSON));
  QZ_ASSIGN_OR_RETURN(Bytes oldMUK, crypto::ComputeMUK(encSymKey.Alg, change.oldEmail, change.password, key,
                                                       encSymKey.Salt(), static_cast<uint32_t>(encSymKey.P2C)));
  // Decryption doubles as a check of the secrets: a wrong password or secret key gives another
  // unlock key, which does not open the message.
  auto symKey = crypto::NewSymmetricKey(protocol::kEncryptedByMP, oldMUK).Decrypt(encSymKey);
  if (!symKey) return Fail("the master password or secret key is wrong");
  QZ_ASSIGN_OR_RETURN(Bytes newMUK, crypto::ComputeMUK(encSymKey.Alg, change.newEmail, change.password, key,
                                                       encSymKey.Salt(), static_cast<uint32_t>(encSymKey.P2C)));
  QZ_ASSIGN_OR_RETURN(auto message, crypto::NewSymmetricKey(protocol::kEncryptedByMP, newMUK).Encrypt(*symKey));
  EncryptedSymmetricKey rewrapped = encSymKey;
  // Assigns only the base part of the copy, so the fields that EncryptedSymmetricKey adds keep
  // their old values.
  static_cast<crypto::jwk::JwkMessage&>(rewrapped) = message;
  return json::Encode(rewrapped);
}

}  // namespace

Status ChangeEmail(store::Store& store, const EmailChange& change, int64_t now) {
  QZ_RETURN_IF_ERROR(ValidateEmail(change.newEmail));
  // Compares the keys made by EmailKey rather than the spelling, so two addresses with the same
  // key count as one.
  if (store::EmailKey(change.oldEmail) == store::EmailKey(change.newEmail))
    return Fail("the new e-mail address is the old one");
  QZ_ASSIGN_OR_RETURN(crypto::AccountKeyPtr key, crypto::FindAccountKey(change.secretKey));
  QZ_ASSIGN_OR_RETURN(Current current, readCurrent(store, change.oldEmail));
  // A cheap comparison that catches another user's secret key before the slow derivations start.
  if (key->Format() != current.user.keyFormat || key->UUID() != current.user.keyID)
    return Fail("the secret key is not this user's");

  // The slow derivations run outside any transaction.
  QZ_ASSIGN_OR_RETURN(big::Int oldVerifier,
                      crypto::ComputeVerifier(change.oldEmail, change.password, *key, current.user.auth));
  // Derived with the old address and the user's stored parameters, so it equals the stored
  // verifier only if both secrets are right.
  if (oldVerifier.Hex() != current.user.verifierHex) return Fail("the master password or secret key is wrong");
  QZ_ASSIGN_OR_RETURN(std::string primaryJSON, rewrapPrimary(current, *key, change));
  QZ_ASSIGN_OR_RETURN(big::Int newVerifier,
                      crypto::ComputeVerifier(change.newEmail, change.password, *key, current.user.auth));

  return store.Transact([&](store::Tx& tx) -> Status {
    QZ_ASSIGN_OR_RETURN(auto user, RequireUser(tx, change.oldEmail));
    // The user may have changed between the two transactions. The derived values rest on the
    // verifier checked above, so a different one makes them stale and the change is refused.
    if (user.uuid != current.user.uuid || user.verifierHex != current.user.verifierHex)
      return Fail("the user changed meanwhile; try again");
    QZ_ASSIGN_OR_RETURN(auto taken, tx.FindUserByEmail(change.newEmail));
    if (taken) return Fail("the e-mail address " + std::string(change.newEmail) + " is already in use");
    QZ_ASSIGN_OR_RETURN(auto alias, tx.FindEmailAlias(change.newEmail));
    // An alias of the same user is no obstacle. After a change from A to B, A is an alias; going
    // back to A deletes that alias, and B becomes one below.
    if (alias && *alias != user.uuid)
      return Fail("the e-mail address " + std::string(change.newEmail) + " belonged to another user");
    if (alias) QZ_RETURN_IF_ERROR(tx.DeleteEmailAlias(change.newEmail));

    user.email = std::string(change.newEmail);
    user.verifierHex = newVerifier.Hex();
    user.updatedAt = now;
    QZ_RETURN_IF_ERROR(tx.UpdateUser(user));
    store::KeySetRecord primary = current.primary;
    primary.encSymKeyJSON = primaryJSON;
    QZ_RETURN_IF_ERROR(tx.UpdateKeySet(primary));
    QZ_RETURN_IF_ERROR(tx.PutEmailAlias(change.oldEmail, user.uuid));

    return audit::Record(tx, user.accountUUID, user.uuid, now, {audit::kChangeEmail, audit::kUser, user.uuid});
  });
}

}  // namespace qz::qzd::admin
