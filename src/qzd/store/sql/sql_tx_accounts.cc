// Accounts, users, their earlier e-mail addresses and their key sets.
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// Reads and writes the rows of accounts, users, email_aliases and keysets over the connection db_.
// A method prepares its SQL, binds values by position, then either runs the statement or hands the
// rows to a read function, through One for an optional record or All for a vector. The column
// lists serve both SELECT and INSERT, so their order is also the order in which the insert methods
// bind. E-mail addresses are matched through EmailKey when stored and when searched, so both sides
// must keep using it.
constexpr char kUserColumns[] =
    "uuid, account_uuid, email, first_name, last_name, state, type, key_format, key_id, "
    "srp_method, srp_alg, srp_iterations, srp_salt, verifier, keyset_version, "
    "created_at, updated_at, last_auth_at";

// InsertKeySet binds ten values in exactly this order, while readKeySet finds columns by name. A
// column added here needs a placeholder and a bound value there, at the same position.
constexpr char kKeySetColumns[] =
    "owner_uuid, uuid, encrypted_by, sn, enc_sym_key, enc_pri_key, pub_key, enc_spri_key, spub_key, "
    "created_at";

// The record is filled by position, so these values must follow the member order of AccountRecord.
// Type, name and state are texts alike, and swapping two of them would still compile.
AccountRecord readAccount(const Row& row) {
  return AccountRecord{row.Text("uuid"), row.Text("type"), row.Text("name"), row.Text("state"),
                       row.Int("created_at")};
}

// Columns are looked up by name, so their order in the SELECT does not matter here, but each name
// must be present in kUserColumns. The email_key column is not among them: it serves searching and
// is formed anew from the address on each write.
UserRecord readUser(const Row& row) {
  UserRecord u;
  u.uuid = row.Text("uuid");
  u.accountUUID = row.Text("account_uuid");
  u.email = row.Text("email");
  u.firstName = row.Text("first_name");
  u.lastName = row.Text("last_name");
  u.state = row.Text("state");
  u.type = row.Text("type");
  u.keyFormat = row.Text("key_format");
  u.keyID = row.Text("key_id");
  u.auth.Method = row.Text("srp_method");
  u.auth.AlgString = row.Text("srp_alg");
  u.auth.Iterations = row.Uint32("srp_iterations");
  u.auth.Salt = row.Text("srp_salt");
  u.verifierHex = row.Text("verifier");
  u.keysetVersion = row.Uint32("keyset_version");
  u.createdAt = row.Int("created_at");
  u.updatedAt = row.Int("updated_at");
  u.lastAuthAt = row.Int("last_auth_at");
  return u;
}

KeySetRecord readKeySet(const Row& row) {
  KeySetRecord k;
  k.ownerUUID = row.Text("owner_uuid");
  k.uuid = row.Text("uuid");
  k.encryptedBy = row.Text("encrypted_by");
  k.sn = row.Int("sn");
  k.encSymKeyJSON = row.Text("enc_sym_key");
  k.encPriKeyJSON = row.Text("enc_pri_key");
  k.pubKeyJSON = row.Text("pub_key");
  k.encSPriKeyJSON = row.Text("enc_spri_key");
  k.sPubKeyJSON = row.Text("spub_key");
  k.createdAt = row.Int("created_at");
  return k;
}

std::string readUserUUID(const Row& row) { return row.Text("user_uuid"); }

// The column name is joined into the SQL text because a placeholder can stand for a value but not
// for an identifier. It must therefore be a fixed name from the code, as the two callers pass; the
// value itself is bound.
Result<std::optional<UserRecord>> findUser(Connection& db, std::string_view column, std::string_view value) {
  QZ_ASSIGN_OR_RETURN(auto s, db.Prepare("SELECT " + std::string(kUserColumns) + " FROM users WHERE " +
                                         std::string(column) + " = ?"));
  return One(s->Bind(value), readUser);
}

}  // namespace

Result<std::optional<AccountRecord>> SQLTx::FindAccount(std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT uuid, type, name, state, created_at FROM accounts WHERE uuid = ?"));
  return One(s->Bind(uuid), readAccount);
}

Result<std::vector<AccountRecord>> SQLTx::ListAccounts() {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT uuid, type, name, state, created_at FROM accounts ORDER BY created_at, uuid"));
  // No value is bound, so the statement goes to All directly. Sorting by uuid after created_at
  // keeps the order steady for accounts created at the same time.
  return All(*s, readAccount);
}

Result<std::optional<UserRecord>> SQLTx::FindUserByEmail(std::string_view email) {
  // The search is on the derived email_key and not on the address as typed; the record returned
  // still carries the email column as it was stored.
  return findUser(db_, "email_key", EmailKey(email));
}

Result<std::optional<UserRecord>> SQLTx::FindUserByUUID(std::string_view uuid) {
  return findUser(db_, "uuid", uuid);
}

Result<std::vector<UserRecord>> SQLTx::ListUsers(std::string_view accountUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kUserColumns) +
                                          " FROM users WHERE account_uuid = ? ORDER BY created_at, uuid"));
  return All(s->Bind(accountUUID), readUser);
}

Result<std::optional<std::string>> SQLTx::FindEmailAlias(std::string_view email) {
  // The result is just the user's UUID; a caller that wants the record goes on to FindUserByUUID.
  // The current addresses in the users table are not searched here.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT user_uuid FROM email_aliases WHERE email_key = ?"));
  return One(s->Bind(EmailKey(email)), readUserUUID);
}

Result<std::vector<KeySetRecord>> SQLTx::ListKeySets(std::string_view ownerUUID) {
  // Rows are sorted on the id column, which is not in kKeySetColumns: it is neither returned to
  // the caller nor set by InsertKeySet.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kKeySetColumns) +
                                          " FROM keysets WHERE owner_uuid = ? ORDER BY id"));
  return All(s->Bind(ownerUUID), readKeySet);
}

Status SQLTx::InsertAccount(const AccountRecord& a) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO accounts (uuid, type, name, state, created_at) VALUES (?, ?, ?, ?, ?)"));
  return s->Bind(a.uuid, a.type, a.name, a.state, a.createdAt).Run();
}

Status SQLTx::InsertUser(const UserRecord& u) {
  // The eighteen shared columns are followed by email_key, which makes nineteen placeholders.
  // EmailKey(u.email) is accordingly bound last, after lastAuthAt.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO users (" + std::string(kUserColumns) + ", email_key) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s->Bind(u.uuid, u.accountUUID, u.email, u.firstName, u.lastName, u.state, u.type, u.keyFormat, u.keyID,
          u.auth.Method, u.auth.AlgString, u.auth.Iterations, u.auth.Salt, u.verifierHex, u.keysetVersion,
          u.createdAt, u.updatedAt, u.lastAuthAt, EmailKey(u.email));
  return s->Run();
}

// Writes the address, the state, the sign-in parameters and two of the times. The names, type, key
// format, key ID, keyset version, account and creation time in the record are ignored, so a change
// to them is not stored by this method.
Status SQLTx::UpdateUser(const UserRecord& u) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE users SET email = ?, email_key = ?, state = ?, srp_method = ?, srp_alg = ?, srp_iterations = ?, "
      "srp_salt = ?, verifier = ?, updated_at = ?, last_auth_at = ? WHERE uuid = ?"));
  // The email and its key are written together; changing one without the other would make
  // FindUserByEmail miss the user or find it under the earlier address. The uuid comes last
  // because its placeholder stands in the WHERE clause.
  s->Bind(u.email, EmailKey(u.email), u.state, u.auth.Method, u.auth.AlgString, u.auth.Iterations, u.auth.Salt,
          u.verifierHex, u.updatedAt, u.lastAuthAt, u.uuid);
  return s->RunOnExisting("store: no such user");
}

Status SQLTx::DeleteUser(std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM users WHERE uuid = ?"));
  // A uuid that matches no row is reported with this error, unlike in DeleteEmailAlias. The
  // statement names the users table alone.
  return s->Bind(uuid).RunOnExisting("store: no such user");
}

Status SQLTx::PutEmailAlias(std::string_view oldEmail, std::string_view userUUID) {
  // An address has one alias row at most, and the latest call wins: if the key already points to
  // user A and is put again for user B, the same row then points to B. ON CONFLICT needs a unique
  // constraint on email_key.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO email_aliases (email_key, user_uuid) VALUES (?, ?) "
      "ON CONFLICT (email_key) DO UPDATE SET user_uuid = excluded.user_uuid"));
  return s->Bind(EmailKey(oldEmail), userUUID).Run();
}

Status SQLTx::DeleteEmailAlias(std::string_view email) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM email_aliases WHERE email_key = ?"));
  // A plain Run makes it no error when the address has no alias, so callers need not look first.
  return s->Bind(EmailKey(email)).Run();
}

Status SQLTx::InsertKeySet(const KeySetRecord& k) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO keysets (" + std::string(kKeySetColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s->Bind(k.ownerUUID, k.uuid, k.encryptedBy, k.sn, k.encSymKeyJSON, k.encPriKeyJSON, k.pubKeyJSON,
          k.encSPriKeyJSON, k.sPubKeyJSON, k.createdAt);
  return s->Run();
}

Status SQLTx::UpdateKeySet(const KeySetRecord& k) {
  // The owner and the uuid pick the row and cannot be changed here, and created_at keeps its first
  // value. Every other column in the list is overwritten, so the record must be complete.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE keysets SET encrypted_by = ?, sn = ?, enc_sym_key = ?, enc_pri_key = ?, pub_key = ?, "
      "enc_spri_key = ?, spub_key = ? WHERE owner_uuid = ? AND uuid = ?"));
  s->Bind(k.encryptedBy, k.sn, k.encSymKeyJSON, k.encPriKeyJSON, k.pubKeyJSON, k.encSPriKeyJSON,
          k.sPubKeyJSON, k.ownerUUID, k.uuid);
  return s->RunOnExisting("store: no such key set");
}

Status SQLTx::DeleteKeySet(std::string_view ownerUUID, std::string_view uuid) {
  // Both values must match, so a key set that belongs to another owner is reported as missing and
  // stays.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM keysets WHERE owner_uuid = ? AND uuid = ?"));
  return s->Bind(ownerUUID, uuid).RunOnExisting("store: no such key set");
}

}  // namespace qz::qzd::store::sql
