// Settings, accounts, users, key sets, vaults, groups and audit events.
#include "qzd/store/sqlite_tx.h"

namespace qz::qzd::store {
namespace {

// Stores and reads the directory rows over one SQLite connection: a method prepares a statement,
// binds parameters counted from 1, then either runs it or steps through rows whose columns count
// from 0. Lookups of one row give an empty optional when nothing matches, and the lists collect
// rows until Step reports no more, so an empty list is a normal result. The two updates go on to
// expectChange, which turns a missing row into an error, while the upserts and the delete accept
// both cases. Nothing here begins or commits: callers combine these calls inside the work that
// Store::Transact or Store::Read runs, and a statement's error is passed up at once.
constexpr char kUserColumns[] =
    "uuid, account_uuid, email, first_name, last_name, state, type, key_format, key_id, "
    "srp_method, srp_alg, srp_iterations, srp_salt, verifier, keyset_version, "
    "created_at, updated_at, last_auth_at";

// Reads by position, so the indexes 0 to 17 must follow the order of kUserColumns. A column added
// in the middle of that list shifts every index after it, and since most fields are text the
// mistake would still compile.
UserRecord readUser(const Statement& s) {
  UserRecord u;
  u.uuid = s.Text(0);
  u.accountUUID = s.Text(1);
  u.email = s.Text(2);
  u.firstName = s.Text(3);
  u.lastName = s.Text(4);
  u.state = s.Text(5);
  u.type = s.Text(6);
  u.keyFormat = s.Text(7);
  u.keyID = s.Text(8);
  u.auth.Method = s.Text(9);
  u.auth.AlgString = s.Text(10);
  u.auth.Iterations = static_cast<uint32_t>(s.Int(11));
  u.auth.Salt = s.Text(12);
  u.verifierHex = s.Text(13);
  u.keysetVersion = static_cast<uint32_t>(s.Int(14));
  u.createdAt = s.Int(15);
  u.updatedAt = s.Int(16);
  u.lastAuthAt = s.Int(17);
  return u;
}

// Shared by both user lookups. A column name cannot be a bound parameter, so `where` is pasted
// into the SQL text and must be a fixed name from the code, as "email_key" and "uuid" are below;
// whatever comes from a request belongs in `value`, which is bound.
Result<std::optional<UserRecord>> findUser(Connection& db, std::string_view where, std::string_view value) {
  QZ_ASSIGN_OR_RETURN(auto s, db.Prepare("SELECT " + std::string(kUserColumns) + " FROM users WHERE " +
                                         std::string(where) + " = ?"));
  s.Bind(1, value);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<UserRecord>();
  return std::optional<UserRecord>(readUser(s));
}

// Expects the ten columns in the order ListKeySets selects them. The key members stay JSON text
// here; nothing is parsed.
KeySetRecord readKeySet(const Statement& s) {
  KeySetRecord k;
  k.ownerUUID = s.Text(0);
  k.uuid = s.Text(1);
  k.encryptedBy = s.Text(2);
  k.sn = s.Int(3);
  k.encSymKeyJson = s.Text(4);
  k.encPriKeyJson = s.Text(5);
  k.pubKeyJson = s.Text(6);
  k.encSPriKeyJson = s.Text(7);
  k.sPubKeyJson = s.Text(8);
  k.createdAt = s.Int(9);
  return k;
}

// Expects the twelve columns in the order FindGroupByType selects them. The permissions are read
// with Uint because they are an unsigned mask wider than the 32-bit attrVersion, which is read
// with Int and narrowed.
GroupRecord readGroup(const Statement& s) {
  GroupRecord g;
  g.uuid = s.Text(0);
  g.accountUUID = s.Text(1);
  g.type = s.Text(2);
  g.name = s.Text(3);
  g.desc = s.Text(4);
  g.state = s.Text(5);
  g.permissions = s.Uint(6);
  g.attrVersion = static_cast<uint32_t>(s.Int(7));
  g.pubKeyJson = s.Text(8);
  g.recoverableKeysetJson = s.Text(9);
  g.createdAt = s.Int(10);
  g.updatedAt = s.Int(11);
  return g;
}

}  // namespace

// Must come straight after the Run it checks, since Changes speaks of the connection's latest
// write and another write in between would replace the count. SQLite counts the rows the WHERE
// clause matched, even if their values stay the same, so saving an unchanged record still passes;
// zero means that the key was not found.
Status SqliteTx::expectChange(std::string_view notFound) {
  if (db_.Changes() == 0) return Fail(std::string(notFound));
  return {};
}

// An absent key and an empty value differ: the first gives an empty optional, the second an
// optional that holds empty bytes.
Result<std::optional<Bytes>> SqliteTx::GetSetting(std::string_view key) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT value FROM settings WHERE key = ?"));
  s.Bind(1, key);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<Bytes>();
  return std::optional<Bytes>(s.Blob(0));
}

// Inserts the key or overwrites its value, so callers need not look first. The value is bound as a
// blob to match the Blob read in GetSetting.
Status SqliteTx::PutSetting(std::string_view key, std::string_view value) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
  return s.Bind(1, key).BindBlob(2, value).Run();
}

// Has no conflict clause, so a row that breaks a constraint of the table is an error and not an
// overwrite.
Status SqliteTx::InsertAccount(const AccountRecord& a) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO accounts (uuid, type, name, state, created_at) VALUES (?, ?, ?, ?, ?)"));
  return s.Bind(1, a.uuid).Bind(2, a.type).Bind(3, a.name).Bind(4, a.state).Bind(5, a.createdAt).Run();
}

Result<std::optional<AccountRecord>> SqliteTx::FindAccount(std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT uuid, type, name, state, created_at FROM accounts WHERE uuid = ?"));
  s.Bind(1, uuid);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<AccountRecord>();
  // The braces fill AccountRecord by position, so the SELECT order must equal the order of its
  // members. Swapping two of the four text columns would compile and mix up the fields.
  return std::optional<AccountRecord>(AccountRecord{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4)});
}

// Binds 19 values for the record's 18 stored fields: the extra one, number 4, is the lookup key
// that EmailKey derives from the email. Everything after it is therefore one place further on than
// in kUserColumns, which leaves email_key out because it is never read back.
Status SqliteTx::InsertUser(const UserRecord& u) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO users (uuid, account_uuid, email, email_key, first_name, last_name, state, type, "
      "key_format, key_id, srp_method, srp_alg, srp_iterations, srp_salt, verifier, keyset_version, "
      "created_at, updated_at, last_auth_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, u.uuid).Bind(2, u.accountUUID).Bind(3, u.email).Bind(4, EmailKey(u.email));
  s.Bind(5, u.firstName).Bind(6, u.lastName).Bind(7, u.state).Bind(8, u.type);
  s.Bind(9, u.keyFormat).Bind(10, u.keyID).Bind(11, u.auth.Method).Bind(12, u.auth.AlgString);
  s.Bind(13, u.auth.Iterations).Bind(14, u.auth.Salt).Bind(15, u.verifierHex).Bind(16, u.keysetVersion);
  s.Bind(17, u.createdAt).Bind(18, u.updatedAt).Bind(19, u.lastAuthAt);
  return s.Run();
}

// Compares derived keys, not the email as typed, so the argument must go through the same EmailKey
// that InsertUser and UpdateUser apply when storing. Aliases are not consulted; a caller that
// wants a former address to match asks FindEmailAlias as well.
Result<std::optional<UserRecord>> SqliteTx::FindUserByEmail(std::string_view email) {
  return findUser(db_, "email_key", EmailKey(email));
}

Result<std::optional<UserRecord>> SqliteTx::FindUserByUUID(std::string_view uuid) {
  return findUser(db_, "uuid", uuid);
}

// Saves only the email with its key, the state, the verifier and two times. Changes made to other
// members of `u`, such as the names, the type or the key ID, are not stored.
Status SqliteTx::UpdateUser(const UserRecord& u) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE users SET email = ?, email_key = ?, state = ?, verifier = ?, updated_at = ?, "
      "last_auth_at = ? WHERE uuid = ?"));
  // The email and its key are written together; updating one alone would leave FindUserByEmail
  // matching the former address.
  s.Bind(1, u.email).Bind(2, EmailKey(u.email)).Bind(3, u.state).Bind(4, u.verifierHex);
  QZ_RETURN_IF_ERROR(s.Bind(5, u.updatedAt).Bind(6, u.lastAuthAt).Bind(7, u.uuid).Run());
  return expectChange("store: no such user");
}

// An address leads to one user at a time: if its key already has an alias, the alias is moved to
// `userUUID`. The key is derived as for users, so FindEmailAlias finds it by the same rule as
// FindUserByEmail.
Status SqliteTx::PutEmailAlias(std::string_view oldEmail, std::string_view userUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO email_aliases (email_key, user_uuid) VALUES (?, ?) "
      "ON CONFLICT (email_key) DO UPDATE SET user_uuid = excluded.user_uuid"));
  return s.Bind(1, EmailKey(oldEmail)).Bind(2, userUUID).Run();
}

// Succeeds also when the address has no alias, so it can be called without looking first.
Status SqliteTx::DeleteEmailAlias(std::string_view email) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM email_aliases WHERE email_key = ?"));
  return s.Bind(1, EmailKey(email)).Run();
}

// Gives the UUID only; the caller loads the user with FindUserByUUID.
Result<std::optional<std::string>> SqliteTx::FindEmailAlias(std::string_view email) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT user_uuid FROM email_aliases WHERE email_key = ?"));
  s.Bind(1, EmailKey(email));
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<std::string>();
  return std::optional<std::string>(s.Text(0));
}

// Leaves the id column to the database; ListKeySets sorts by it.
Status SqliteTx::InsertKeySet(const KeySetRecord& k) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO keysets (owner_uuid, uuid, encrypted_by, sn, enc_sym_key, enc_pri_key, pub_key, "
      "enc_spri_key, spub_key, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, k.ownerUUID).Bind(2, k.uuid).Bind(3, k.encryptedBy).Bind(4, k.sn);
  s.Bind(5, k.encSymKeyJson).Bind(6, k.encPriKeyJson).Bind(7, k.pubKeyJson);
  s.Bind(8, k.encSPriKeyJson).Bind(9, k.sPubKeyJson).Bind(10, k.createdAt);
  return s.Run();
}

// The owner and the UUID together pick the row and are not changed themselves. The creation time
// is left alone too, so a new `k.createdAt` has no effect, and as the id stays, the key set keeps
// its place in ListKeySets.
Status SqliteTx::UpdateKeySet(const KeySetRecord& k) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE keysets SET encrypted_by = ?, sn = ?, enc_sym_key = ?, enc_pri_key = ?, pub_key = ?, "
      "enc_spri_key = ?, spub_key = ? WHERE owner_uuid = ? AND uuid = ?"));
  s.Bind(1, k.encryptedBy).Bind(2, k.sn).Bind(3, k.encSymKeyJson).Bind(4, k.encPriKeyJson);
  s.Bind(5, k.pubKeyJson).Bind(6, k.encSPriKeyJson).Bind(7, k.sPubKeyJson);
  QZ_RETURN_IF_ERROR(s.Bind(8, k.ownerUUID).Bind(9, k.uuid).Run());
  return expectChange("store: no such key set");
}

// Sorted by id because SQLite promises no order without ORDER BY.
Result<std::vector<KeySetRecord>> SqliteTx::ListKeySets(std::string_view ownerUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT owner_uuid, uuid, encrypted_by, sn, enc_sym_key, enc_pri_key, pub_key, enc_spri_key, "
      "spub_key, created_at FROM keysets WHERE owner_uuid = ? ORDER BY id"));
  s.Bind(1, ownerUUID);
  std::vector<KeySetRecord> out;
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, s.Step());
    if (!row) break;
    out.push_back(readKeySet(s));
  }
  return out;
}

// Stores the versions and the item count as given; nothing is computed from the items. It writes
// no access entry, so the caller adds those with InsertVaultAccess in the same transaction if both
// are to appear together.
Status SqliteTx::InsertVault(const VaultRecord& v) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO vaults (uuid, account_uuid, type, created_at, updated_at, attr_version, "
      "content_version, enc_attrs, active_item_count, client_access) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, v.uuid).Bind(2, v.accountUUID).Bind(3, v.type).Bind(4, v.createdAt).Bind(5, v.updatedAt);
  s.Bind(6, v.attrVersion).Bind(7, v.contentVersion).Bind(8, v.encAttrsJson);
  s.Bind(9, v.activeItemCount).Bind(10, v.clientAccess);
  return s.Run();
}

// One row links one vault to one accessor. The accessor's type is stored beside its UUID, since
// users and groups share this table.
Status SqliteTx::InsertVaultAccess(const VaultAccessRecord& a) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO vault_access (vault_uuid, accessor_type, accessor_uuid, access_version, acl, "
      "lease_timeout, vault_key_sn, encrypted_by, enc_vault_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, a.vaultUUID).Bind(2, a.accessorType).Bind(3, a.accessorUUID).Bind(4, a.accessVersion);
  s.Bind(5, a.acl).Bind(6, a.leaseTimeout).Bind(7, a.vaultKeySN).Bind(8, a.encryptedBy);
  s.Bind(9, a.encVaultKeyJson);
  return s.Run();
}

Result<std::vector<VaultAccessRecord>> SqliteTx::ListVaultAccess(std::string_view vaultUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT vault_uuid, accessor_type, accessor_uuid, access_version, acl, lease_timeout, "
      "vault_key_sn, encrypted_by, enc_vault_key FROM vault_access WHERE vault_uuid = ? ORDER BY rowid"));
  s.Bind(1, vaultUUID);
  std::vector<VaultAccessRecord> out;
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, s.Step());
    if (!row) break;
    // Filled by position in the member order of VaultAccessRecord. The casts are required: braces
    // refuse to narrow a 64-bit integer to uint32_t silently. The acl is a full 64-bit value and
    // is read with Uint instead.
    out.push_back(VaultAccessRecord{s.Text(0), s.Text(1), s.Text(2), static_cast<uint32_t>(s.Int(3)),
                                    s.Uint(4), static_cast<uint32_t>(s.Int(5)),
                                    static_cast<uint32_t>(s.Int(6)), s.Text(7), s.Text(8)});
  }
  return out;
}

// Sorting by rowid gives the stored order that VaultReads promises.
Result<std::vector<VaultRecord>> SqliteTx::ListVaults(std::string_view accountUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT uuid, account_uuid, type, created_at, updated_at, attr_version, content_version, "
      "enc_attrs, active_item_count, client_access FROM vaults WHERE account_uuid = ? ORDER BY rowid"));
  s.Bind(1, accountUUID);
  std::vector<VaultRecord> out;
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, s.Step());
    if (!row) break;
    // Also positional: columns 3 and 4 are the two times, 5 and 6 the two versions. Both pairs
    // share a type, so the compiler would not notice an exchange.
    out.push_back(VaultRecord{s.Text(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4),
                              static_cast<uint32_t>(s.Int(5)), static_cast<uint32_t>(s.Int(6)), s.Text(7),
                              static_cast<uint32_t>(s.Int(8)), s.Uint(9)});
  }
  return out;
}

// The members `desc` and `recoverableKeysetJson` go to the columns description and
// recoverable_keyset; the twelve binds follow the column list.
Status SqliteTx::InsertGroup(const GroupRecord& g) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO user_groups (uuid, account_uuid, type, name, description, state, permissions, "
      "attr_version, pub_key, recoverable_keyset, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, g.uuid).Bind(2, g.accountUUID).Bind(3, g.type).Bind(4, g.name).Bind(5, g.desc);
  s.Bind(6, g.state).Bind(7, g.permissions).Bind(8, g.attrVersion).Bind(9, g.pubKeyJson);
  s.Bind(10, g.recoverableKeysetJson).Bind(11, g.createdAt).Bind(12, g.updatedAt);
  return s.Run();
}

// An account may hold several groups of one type. The sort and LIMIT 1 make the answer definite:
// the one with the lowest rowid, and the same one on each call while the rows stay as they are.
Result<std::optional<GroupRecord>> SqliteTx::FindGroupByType(std::string_view accountUUID,
                                                             std::string_view type) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT uuid, account_uuid, type, name, description, state, permissions, attr_version, pub_key, "
      "recoverable_keyset, created_at, updated_at FROM user_groups WHERE account_uuid = ? AND type = ? "
      "ORDER BY rowid LIMIT 1"));
  s.Bind(1, accountUUID).Bind(2, type);
  QZ_ASSIGN_OR_RETURN(bool row, s.Step());
  if (!row) return std::optional<GroupRecord>();
  return std::optional<GroupRecord>(readGroup(s));
}

// Takes the role, state and version as the caller sets them; no check is made here that the group
// or the member exists beyond what the table itself enforces.
Status SqliteTx::InsertMembership(const MembershipRecord& m) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO group_memberships (group_uuid, member_uuid, role, state, version, keyset_uuid, "
      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, m.groupUUID).Bind(2, m.memberUUID).Bind(3, m.role).Bind(4, m.state).Bind(5, m.version);
  s.Bind(6, m.keysetUUID).Bind(7, m.createdAt).Bind(8, m.updatedAt);
  return s.Run();
}

// Returns memberships in every state, so a caller that cares only for some must look at `state`
// itself.
Result<std::vector<MembershipRecord>> SqliteTx::ListMemberships(std::string_view memberUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT group_uuid, member_uuid, role, state, version, keyset_uuid, created_at, updated_at "
      "FROM group_memberships WHERE member_uuid = ? ORDER BY rowid"));
  s.Bind(1, memberUUID);
  std::vector<MembershipRecord> out;
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, s.Step());
    if (!row) break;
    out.push_back(MembershipRecord{s.Text(0), s.Text(1), s.Text(2), s.Text(3),
                                   static_cast<uint32_t>(s.Int(4)), s.Text(5), s.Int(6), s.Int(7)});
  }
  return out;
}

// The insert names no eid, so the database numbers the event and the caller learns the number from
// the result.
Result<int64_t> SqliteTx::InsertAuditEvent(const AuditEventRecord& e) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO audit_events (account_uuid, time, actor_uuid, action, object_type, object_uuid, "
      "aux_info, aux_uuid) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
  s.Bind(1, e.accountUUID).Bind(2, e.time).Bind(3, e.actorUUID).Bind(4, e.action);
  s.Bind(5, e.objectType).Bind(6, e.objectUUID).Bind(7, e.auxInfo).Bind(8, e.auxUUID);
  QZ_RETURN_IF_ERROR(s.Run());
  // Has to be read before anything else is inserted on this connection, or it would give the other
  // row's number.
  return db_.LastInsertRowID();
}

// Sorted by eid and not by time, so events that carry the same time still come in a fixed order.
Result<std::vector<AuditEventRecord>> SqliteTx::ListAuditEvents(std::string_view accountUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT eid, account_uuid, time, actor_uuid, action, object_type, object_uuid, aux_info, aux_uuid "
      "FROM audit_events WHERE account_uuid = ? ORDER BY eid"));
  s.Bind(1, accountUUID);
  std::vector<AuditEventRecord> out;
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, s.Step());
    if (!row) break;
    out.push_back(AuditEventRecord{s.Int(0), s.Text(1), s.Int(2), s.Text(3), s.Text(4), s.Text(5),
                                   s.Text(6), s.Text(7), s.Text(8)});
  }
  return out;
}

}  // namespace qz::qzd::store
