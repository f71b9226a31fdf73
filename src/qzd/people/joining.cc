/*
 * Turns the records of one client into stored ones, inside the caller's transaction. Join checks
 * form and encryption (checkRecords), then the SRP verifier (checkVerifier), then that identifiers
 * and e-mail address are free (checkNew), all before its first insert. It then stores the account
 * if it is new, the user with its key set, the personal vault with its access entry, and a new
 * account's groups. ChangePassword shares the sign-in, verifier and key set checks, but compares
 * with the stored primary key set and updates it together with the user.
 */
#include "qzd/people/joining.h"

#include <set>

#include "qz/base64/base64.h"
#include "qz/big/int.h"
#include "qz/crypto/derivation.h"
#include "qz/json/writer.h"
#include "qz/protocol/vault.h"
#include "qz/srp/srp.h"
#include "qz/uuid/uuid.h"
#include "qzd/audit/audit_log.h"
#include "qzd/people/actor.h"
#include "qzd/replies/key_sets.h"

namespace qz::qzd::people {
namespace {

using protocol::EncryptedKeySet;
using protocol::JoinGroup;
using protocol::JoinRequest;

constexpr char kKeyFormat[] = "A3";
constexpr size_t kSaltBytes = 16;
// The largest signed 32-bit value. Only ChangePassword needs this limit, since Join demands
// exactly the joiner's count.
constexpr uint32_t kMaxIterations = 0x7FFFFFFF;
// Counted in bytes, not characters: 200 letters of two UTF-8 bytes each make 400 and are too long.
constexpr size_t kMaxName = 256;
// Every client kind may open the vault.
constexpr uint64_t kAllClients = 0xFFFFFFFF;

// The identifiers clients make: 16 random bytes as 26 lower-case base32
// characters.
bool shortID(std::string_view id) {
  // Each character carries 5 bits, so 26 of them hold 130, enough for the 128 bits of 16 bytes.
  if (id.size() != 26) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'))) return false;
  return true;
}

// The secret key's ID: six upper-case letters and digits.
bool keyID(std::string_view id) {
  if (id.size() != 6) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Accepts empty text, so a user may have no first or last name. Bytes from 0x80 up pass, which
// lets UTF-8 letters through; the loop variable is unsigned because as negative values they would
// count as control characters.
bool plainText(std::string_view text) {
  if (text.size() > kMaxName) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Compares the name of the key and sees that there is ciphertext. The server holds no key with
// which to decrypt it.
bool sealedBy(const crypto::jwk::JwkMessage& message, std::string_view kid) {
  return message.kid == kid && !message.enc.empty() && !message.data.empty();
}

// A salt in base64url, padded or not.
bool saltOf16(std::string_view text) {
  while (text.ends_with('=')) text.remove_suffix(1);
  // RawURLDecode takes the unpadded form: 16 bytes are 22 characters, or 24 with the two padding
  // signs removed above. Text that does not decode is no salt.
  auto salt = base64::RawURLDecode(text);
  return salt && salt->size() == kSaltBytes;
}

// The same key under the same name: members that only describe its use
// may be written differently by different clients.
bool sameKey(const crypto::jwk::PubKeyMsg& a, const crypto::jwk::PubKeyMsg& b) {
  return a.kid == b.kid && a.n == b.n && a.e == b.e;
}

// The kid must have the form of an identifier because it is also the UUID of the key set with the
// matching private key; checkPrimaryKeySet and wellFormedCopy compare the two.
bool validPublicKey(const crypto::jwk::PubKeyMsg& key) {
  return shortID(key.kid) && key.kty == "RSA" && key.Key().has_value();
}

// Join passes the joiner's iteration count, which the client must match. ChangePassword passes the
// request's own count after checking its range, so there the comparison always holds.
Status checkAuth(const crypto::UserAuth& auth, uint32_t iterations) {
  if (auth.Method != protocol::kJoinSRPMethod || auth.AlgString != protocol::kJoinDerivation || !saltOf16(auth.Salt))
    return Malformed("The sign-in parameters must be SRPg-4096 and PBES2g-HS256 with a 16-byte salt.");
  if (auth.Iterations != iterations) return Malformed("The sign-in parameters use the wrong iteration count.");
  return {};
}

// The verifier as the store keeps it (lower-case hex), when it is a number
// strictly between 1 and the group's prime.
Result<std::string> checkVerifier(const crypto::UserAuth& auth, std::string_view hex) {
  // Both callers have run checkAuth by now, so the method is known to be the accepted one when the
  // group is looked up.
  QZ_ASSIGN_OR_RETURN(const srp::Group* group, crypto::srpGroupForUserAuth(auth));
  // 1024 hex digits are 4096 bits. Length and digits are tested before parsing, so other text
  // becomes NotANumber and fails the IsDefined test below.
  bool digits = !hex.empty() && hex.size() <= 1024 &&
                hex.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  big::Int v = digits ? big::BigIntFromString(hex) : big::Int::NotANumber();
  // With a verifier of 0 or 1 the SRP session key would not depend on the password at all. Leading
  // zeros do not help: "0001" parses to 1 and is refused.
  if (!v.IsDefined() || v <= big::Int(1) || !(v < group->n)) return Malformed("Malformed verifier.");
  return v.Hex();
}

// A primary key set: opened by the master unlock key derived with the
// user's iteration count and its own salt; its private key under its own
// symmetric key; its public key named by the set.
Status checkPrimaryKeySet(const EncryptedKeySet& set, uint32_t iterations, int64_t sn = 1) {
  // The default sn of 1 is for a new key set; ChangePassword passes the SN of the stored one, so a
  // password change cannot alter it.
  const auto& sym = set.EncSymKey;
  // For a set s, EncSymKey must name kEncryptedByMP as its key, while EncPriKey and PubKey must
  // both name s. P2C is signed, hence the cast of the count before comparing.
  if (!shortID(set.UUID) || set.EncryptedBy != protocol::kEncryptedByMP || set.SN != sn ||
      !sealedBy(sym, protocol::kEncryptedByMP) || sym.iv.empty() || sym.Alg != protocol::kJoinDerivation ||
      sym.P2C != static_cast<int64_t>(iterations) || !saltOf16(sym.P2S) || !sealedBy(set.EncPriKey, set.UUID) ||
      set.PubKey.kid != set.UUID || !validPublicKey(set.PubKey))
    return Malformed("Malformed primary key set.");
  return {};
}

// A copy of a group's key set, encrypted to the key set `encryptedBy`
// names, for a group whose public key is `pubKey`.
bool wellFormedCopy(const EncryptedKeySet& set, const crypto::jwk::PubKeyMsg& pubKey, std::string_view encryptedBy) {
  // The derivation fields must be empty because this symmetric key is encrypted to a key set's
  // public key, not to a key derived from a password.
  return set.UUID == pubKey.kid && set.EncryptedBy == encryptedBy && set.SN == 1 &&
         sealedBy(set.EncSymKey, encryptedBy) && sealedBy(set.EncPriKey, set.UUID) && sameKey(set.PubKey, pubKey) &&
         set.EncSymKey.Alg.empty() && set.EncSymKey.P2C == 0 && set.EncSymKey.P2S.empty();
}

// A new account's groups: the recovery group, then the owners group, whose
// key set is recoverable through the recovery group's key.
Status checkGroups(const JoinRequest& request) {
  // Missing groups count as an empty list and are refused. value_or returns a temporary, which
  // this reference keeps alive for the references taken into it below.
  const auto& groups = request.Groups.value_or(std::vector<JoinGroup>{});
  if (groups.size() != 2 || groups[0].Type != store::kGroupTypeRecovery || groups[1].Type != store::kGroupTypeOwners)
    return Malformed("A new account has its recovery group and then its owners group.");
  const std::string& primary = request.Keyset.UUID;
  for (const JoinGroup& g : groups) {
    if (!shortID(g.UUID) || !validPublicKey(g.PubKey)) return Malformed("Malformed group.");
    if (!wellFormedCopy(g.Keyset, g.PubKey, primary))
      return Malformed("A group's key set must be encrypted to the owner's own key set.");
  }
  const JoinGroup &recovery = groups[0], &owners = groups[1];
  if (recovery.RecoverableKeyset) return Malformed("The recovery group's key set is recovered by nothing.");
  // This completes the chain: the owner's primary key set opens the recovery group's, and that
  // opens the owners group's, even without the owner's direct copy.
  if (!owners.RecoverableKeyset || !wellFormedCopy(*owners.RecoverableKeyset, owners.PubKey, recovery.PubKey.kid))
    return Malformed("The owners group's key set must be encrypted to the recovery group's key.");
  return {};
}

Status checkRecords(const Joiner& joiner, const JoinRequest& request) {
  const protocol::JoinUser& user = request.User;
  if (!shortID(user.UUID) || user.KeyFormat != kKeyFormat || !keyID(user.KeyID) || !plainText(user.FirstName) ||
      !plainText(user.LastName))
    return Malformed("Malformed user.");
  QZ_RETURN_IF_ERROR(checkAuth(user.UserAuth, joiner.iterations));
  QZ_RETURN_IF_ERROR(checkPrimaryKeySet(request.Keyset, joiner.iterations));
  // The kid of the attributes only has to be present; it is not compared with another record.
  if (!shortID(request.Vault.UUID) || request.Vault.EncAttrs.kid.empty() || request.Vault.EncAttrs.iv.empty() ||
      request.Vault.EncAttrs.data.empty())
    return Malformed("Malformed vault.");
  if (!sealedBy(request.VaultAccess.EncVaultKey, request.Keyset.UUID))
    return Malformed("The vault key must be encrypted to the user's own key set.");
  // Any kind other than kJoinAccount is treated as a user joining an existing account, and may
  // leave Groups out or send it empty.
  if (joiner.kind == protocol::kJoinAccount) return checkGroups(request);
  if (request.Groups && !request.Groups->empty()) return Malformed("Only a new account brings groups.");
  return {};
}

// Every identifier the records bring is new: among themselves and in the
// store.
Status checkNew(store::Tx& tx, const Joiner& joiner, const JoinRequest& request) {
  // The set drops duplicates, so a size below the number of inserted identifiers reveals a clash.
  // A new account brings 3 + 2 * 2 = 7; if a group had its own key's kid as its UUID, the set
  // would hold 6.
  std::set<std::string> ids{request.User.UUID, request.Vault.UUID, request.Keyset.UUID};
  size_t expected = 3;
  for (const JoinGroup& g : request.Groups.value_or(std::vector<JoinGroup>{})) {
    ids.insert(g.UUID);
    ids.insert(g.PubKey.kid);
    expected += 2;
  }
  if (ids.size() != expected) return Malformed("The records must have distinct identifiers.");

  // An address can be taken in two ways, as a user's own or as an alias, and either one refuses
  // the joiner.
  QZ_ASSIGN_OR_RETURN(auto byEmail, tx.FindUserByEmail(joiner.email));
  QZ_ASSIGN_OR_RETURN(auto alias, tx.FindEmailAlias(joiner.email));
  if (byEmail || alias) return Conflict("The e-mail address " + joiner.email + " is already in use.");
  QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByUUID(request.User.UUID));
  QZ_ASSIGN_OR_RETURN(auto vault, tx.FindVault(request.Vault.UUID));
  if (user || vault) return Conflict("A user or vault with this identifier exists already.");
  for (const JoinGroup& g : request.Groups.value_or(std::vector<JoinGroup>{})) {
    QZ_ASSIGN_OR_RETURN(auto group, tx.FindGroup(g.UUID));
    if (group) return Conflict("A group with this identifier exists already.");
  }
  return {};
}

// Makes the owner the group's first member. The membership goes in last, since it refers to both
// the group and the key set copy stored before it.
Status storeGroup(store::Tx& tx, const std::string& accountUUID, const std::string& ownerUUID, const JoinGroup& g,
                  std::string_view name, int64_t now) {
  store::GroupRecord record;
  record.uuid = g.UUID;
  record.accountUUID = accountUUID;
  record.type = g.Type;
  record.name = std::string(name);
  record.state = "A";
  record.pubKeyJSON = json::Encode(g.PubKey);
  // The recovery group has no such copy, so its field stays empty.
  if (g.RecoverableKeyset) record.recoverableKeysetJSON = json::Encode(*g.RecoverableKeyset);
  record.createdAt = record.updatedAt = now;
  QZ_RETURN_IF_ERROR(tx.InsertGroup(record));
  QZ_RETURN_IF_ERROR(tx.InsertKeySet(replies::KeySetRecordOf(ownerUUID, g.Keyset, now)));
  return tx.InsertMembership(
      store::MembershipRecord{g.UUID, ownerUUID, "A", store::kMembershipActive, 0, g.Keyset.UUID, now, now});
}

}  // namespace

Result<protocol::JoinReply> Join(store::Tx& tx, const Joiner& joiner, const JoinRequest& request, int64_t now) {
  QZ_RETURN_IF_ERROR(checkRecords(joiner, request));
  // Keeps the normalised text that checkVerifier returns, which is what gets stored, rather than
  // the client's spelling.
  QZ_ASSIGN_OR_RETURN(std::string verifier, checkVerifier(request.User.UserAuth, request.User.Verifier));
  QZ_RETURN_IF_ERROR(checkNew(tx, joiner, request));

  const bool newAccount = joiner.kind == protocol::kJoinAccount;
  std::string accountUUID = joiner.accountUUID;
  if (newAccount) {
    // The account's identifier is the server's to choose, like the user's
    // place in it.
    QZ_ASSIGN_OR_RETURN(uuid::UUID id, uuid::New());
    accountUUID = id.Short();
    store::AccountRecord account{accountUUID, "B", joiner.name.empty() ? joiner.email : joiner.name, "A", now};
    QZ_RETURN_IF_ERROR(tx.InsertAccount(account));
  } else {
    // An invitation can outlive its account. Nothing has been stored yet on this path, so the
    // refusal leaves no trace.
    QZ_ASSIGN_OR_RETURN(auto account, tx.FindAccount(accountUUID));
    if (!account) return NotFound("The account of this invitation is gone.");
  }

  store::UserRecord user;
  user.uuid = request.User.UUID;
  user.accountUUID = accountUUID;
  // This is the address checkNew looked up, so the one stored is the one known to be free.
  user.email = joiner.email;
  user.firstName = request.User.FirstName;
  user.lastName = request.User.LastName;
  user.state = store::kUserStateActive;
  // A new account makes its user the owner whatever joiner.admin says. The admin type does not yet
  // give an administrator's rights: IsAdministrator also wants the owners group's keys.
  user.type = newAccount ? store::kUserTypeOwner : joiner.admin ? store::kUserTypeAdmin : store::kUserTypeRegular;
  user.keyFormat = request.User.KeyFormat;
  user.keyID = request.User.KeyID;
  user.auth = request.User.UserAuth;
  user.verifierHex = verifier;
  user.createdAt = user.updatedAt = now;
  QZ_RETURN_IF_ERROR(tx.InsertUser(user));
  QZ_RETURN_IF_ERROR(tx.InsertKeySet(replies::KeySetRecordOf(user.uuid, request.Keyset, now)));

  store::VaultRecord vault;
  vault.uuid = request.Vault.UUID;
  vault.accountUUID = accountUUID;
  vault.type = "P";
  vault.createdAt = vault.updatedAt = now;
  vault.clientAccess = kAllClients;
  vault.encAttrsJSON = json::Encode(request.Vault.EncAttrs);
  QZ_RETURN_IF_ERROR(tx.InsertVault(vault));
  // The vault key is stored only in encrypted form in this entry, so without it the user could not
  // open the new vault.
  store::VaultAccessRecord access;
  access.vaultUUID = vault.uuid;
  access.accessorType = "user";
  access.accessorUUID = user.uuid;
  access.acl = protocol::kAclAll;  // the owner's entry of the personal vault
  access.vaultKeySN = 1;
  // checkRecords has matched this UUID with the kid of EncVaultKey, so the entry and its
  // ciphertext name the same key.
  access.encryptedBy = request.Keyset.UUID;
  access.encVaultKeyJSON = json::Encode(request.VaultAccess.EncVaultKey);
  QZ_RETURN_IF_ERROR(tx.InsertVaultAccess(access));

  if (newAccount) {
    // checkGroups has made sure that Groups is present and holds exactly the recovery and the
    // owners group in this order, so the dereference and both indexes are valid.
    const auto& groups = *request.Groups;
    QZ_RETURN_IF_ERROR(storeGroup(tx, accountUUID, user.uuid, groups[0], "Recovery", now));
    QZ_RETURN_IF_ERROR(storeGroup(tx, accountUUID, user.uuid, groups[1], "Owners", now));
    QZ_RETURN_IF_ERROR(audit::Record(tx, accountUUID, user.uuid, now, {audit::kCreate, audit::kAccount, accountUUID}));
  }
  // A new account therefore leaves two events, account and then user; someone joining an existing
  // account leaves this one alone.
  QZ_RETURN_IF_ERROR(audit::Record(tx, accountUUID, user.uuid, now, {audit::kCreate, audit::kUser, user.uuid}));
  return protocol::JoinReply{accountUUID, user.uuid, user.email};
}

Status ChangePassword(store::Tx& tx, const store::UserRecord& user, const protocol::PasswordChange& change,
                      int64_t now) {
  const uint32_t iterations = change.UserAuth.Iterations;
  // The count is the client's choice here, so its range must be checked first: checkAuth below
  // only compares it with itself.
  if (iterations == 0 || iterations > kMaxIterations) return Malformed("Malformed iteration count.");
  QZ_RETURN_IF_ERROR(checkAuth(change.UserAuth, iterations));
  QZ_ASSIGN_OR_RETURN(std::string verifier, checkVerifier(change.UserAuth, change.Verifier));
  QZ_ASSIGN_OR_RETURN(auto stored, replies::PrimaryKeySet(tx, user.uuid));
  if (!stored) return Fail("user " + user.uuid + " has no primary key set");
  QZ_ASSIGN_OR_RETURN(auto storedSet, replies::EncryptedKeySetOf(*stored));
  QZ_RETURN_IF_ERROR(checkPrimaryKeySet(change.Keyset, iterations, storedSet.SN));
  // Vault keys and group key sets are encrypted to this key set's public key. Another key pair in
  // its place would leave the user unable to open them.
  if (change.Keyset.UUID != storedSet.UUID || !sameKey(change.Keyset.PubKey, storedSet.PubKey))
    return Malformed("The key set must be the user's own primary key set.");
  // There are two salts, one for signing in and one for the master unlock key, and keeping either
  // of them is refused.
  if (change.UserAuth.Salt == user.auth.Salt || change.Keyset.EncSymKey.P2S == storedSet.EncSymKey.P2S)
    return Malformed("A new master password needs new salts.");

  // Starts from the whole record, so that name, state, type and the rest survive the update.
  store::UserRecord changed = user;
  changed.auth = change.UserAuth;
  changed.verifierHex = verifier;
  changed.updatedAt = now;
  QZ_RETURN_IF_ERROR(tx.UpdateUser(changed));
  // The user and the key set must change together: with only one of them stored, signing in and
  // unlocking the keys would need different passwords.
  store::KeySetRecord record = replies::KeySetRecordOf(user.uuid, change.Keyset, now);
  // KeySetRecordOf was given the present time, so the original creation time is put back.
  record.createdAt = stored->createdAt;
  QZ_RETURN_IF_ERROR(tx.UpdateKeySet(record));
  return audit::Record(tx, user.accountUUID, user.uuid, now,
                       {audit::kChangePassword, audit::kUser, user.uuid});
}

}  // namespace qz::qzd::people
