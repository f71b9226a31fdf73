/*
 * Creates the database tables and tracks their version. Migrate opens one exclusive transaction,
 * in which applyMissing compares the highest version recorded in schema_version with the list and
 * runs what is missing, so each migration's SQL is committed together with its version row. An
 * error before the commit rolls back the whole upgrade, leaving the tables and the recorded
 * version as they were. CurrentSchemaVersion also works by itself, on a database that has no
 * schema_version table yet.
 */
#include "qzd/store/sqlite_schema.h"

#include <ctime>

namespace qz::qzd::store {
namespace {

// Times are Unix seconds; JSON members are compact JSON text; the e-mail
// key is the address in ASCII lower case, so look-ups ignore case.
constexpr char kInitialSchema[] = R"sql(
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value BLOB NOT NULL
);
CREATE TABLE accounts (
  uuid TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  name TEXT NOT NULL,
  state TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE users (
  uuid TEXT PRIMARY KEY,
  account_uuid TEXT NOT NULL REFERENCES accounts(uuid) ON DELETE CASCADE,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  first_name TEXT NOT NULL,
  last_name TEXT NOT NULL,
  state TEXT NOT NULL,
  type TEXT NOT NULL,
  key_format TEXT NOT NULL,
  key_id TEXT NOT NULL,
  srp_method TEXT NOT NULL,
  srp_alg TEXT NOT NULL,
  srp_iterations INTEGER NOT NULL,
  srp_salt TEXT NOT NULL,
  verifier TEXT NOT NULL,
  keyset_version INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  last_auth_at INTEGER NOT NULL
);
CREATE INDEX users_by_account ON users(account_uuid);
CREATE TABLE email_aliases (
  email_key TEXT PRIMARY KEY,
  user_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE
);
CREATE TABLE keysets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  owner_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE,
  uuid TEXT NOT NULL,
  encrypted_by TEXT NOT NULL,
  sn INTEGER NOT NULL,
  enc_sym_key TEXT NOT NULL,
  enc_pri_key TEXT NOT NULL,
  pub_key TEXT NOT NULL,
  enc_spri_key TEXT NOT NULL,
  spub_key TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  UNIQUE (owner_uuid, uuid)
);
CREATE TABLE vaults (
  uuid TEXT PRIMARY KEY,
  account_uuid TEXT NOT NULL REFERENCES accounts(uuid) ON DELETE CASCADE,
  type TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  attr_version INTEGER NOT NULL,
  content_version INTEGER NOT NULL,
  enc_attrs TEXT NOT NULL,
  active_item_count INTEGER NOT NULL,
  client_access INTEGER NOT NULL
);
CREATE INDEX vaults_by_account ON vaults(account_uuid);
CREATE TABLE vault_access (
  vault_uuid TEXT NOT NULL REFERENCES vaults(uuid) ON DELETE CASCADE,
  accessor_type TEXT NOT NULL,
  accessor_uuid TEXT NOT NULL,
  access_version INTEGER NOT NULL,
  acl INTEGER NOT NULL,
  lease_timeout INTEGER NOT NULL,
  vault_key_sn INTEGER NOT NULL,
  encrypted_by TEXT NOT NULL,
  enc_vault_key TEXT NOT NULL,
  PRIMARY KEY (vault_uuid, accessor_type, accessor_uuid)
);
CREATE TABLE user_groups (
  uuid TEXT PRIMARY KEY,
  account_uuid TEXT NOT NULL REFERENCES accounts(uuid) ON DELETE CASCADE,
  type TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  state TEXT NOT NULL,
  permissions INTEGER NOT NULL,
  attr_version INTEGER NOT NULL,
  pub_key TEXT NOT NULL,
  recoverable_keyset TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX groups_by_account ON user_groups(account_uuid, type);
CREATE TABLE group_memberships (
  group_uuid TEXT NOT NULL REFERENCES user_groups(uuid) ON DELETE CASCADE,
  member_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE,
  role TEXT NOT NULL,
  state TEXT NOT NULL,
  version INTEGER NOT NULL,
  keyset_uuid TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (group_uuid, member_uuid)
);
CREATE INDEX memberships_by_member ON group_memberships(member_uuid);
-- Owners are user UUIDs or decoy owners, so devices, sessions and failure
-- counters carry no foreign key to users.
CREATE TABLE devices (
  owner TEXT NOT NULL,
  uuid TEXT NOT NULL,
  client_name TEXT NOT NULL,
  client_version TEXT NOT NULL,
  name TEXT NOT NULL,
  model TEXT NOT NULL,
  os_name TEXT NOT NULL,
  os_version TEXT NOT NULL,
  user_agent TEXT NOT NULL,
  state TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  last_seen_at INTEGER NOT NULL,
  PRIMARY KEY (owner, uuid)
);
CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  user_uuid TEXT NOT NULL,
  device_uuid TEXT NOT NULL,
  state TEXT NOT NULL,
  key BLOB NOT NULL,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_last_use ON sessions(last_used_at);
CREATE INDEX sessions_by_device ON sessions(owner, device_uuid);
CREATE TABLE totp_secrets (
  user_uuid TEXT PRIMARY KEY REFERENCES users(uuid) ON DELETE CASCADE,
  secret BLOB NOT NULL,
  digits INTEGER NOT NULL,
  period INTEGER NOT NULL,
  last_step INTEGER NOT NULL
);
CREATE TABLE duo_devices (
  id TEXT PRIMARY KEY,
  user_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE,
  name TEXT NOT NULL,
  number TEXT NOT NULL,
  type TEXT NOT NULL,
  capabilities TEXT NOT NULL,
  decision TEXT NOT NULL
);
CREATE INDEX duo_devices_by_user ON duo_devices(user_uuid);
CREATE TABLE duo_transactions (
  txid TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL REFERENCES duo_devices(id) ON DELETE CASCADE,
  method TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE signin_failures (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  owner TEXT NOT NULL,
  time INTEGER NOT NULL
);
CREATE INDEX signin_failures_by_owner ON signin_failures(owner, time);
CREATE TABLE audit_events (
  eid INTEGER PRIMARY KEY AUTOINCREMENT,
  account_uuid TEXT NOT NULL,
  time INTEGER NOT NULL,
  actor_uuid TEXT NOT NULL,
  action TEXT NOT NULL,
  object_type TEXT NOT NULL,
  object_uuid TEXT NOT NULL,
  aux_info TEXT NOT NULL,
  aux_uuid TEXT NOT NULL
);
CREATE INDEX audit_events_by_account ON audit_events(account_uuid, eid);
)sql";

// Kept outside the migration list because the list's progress is recorded in it; IF NOT EXISTS
// lets it run on every open.
constexpr char kVersionTable[] =
    "CREATE TABLE IF NOT EXISTS schema_version ("
    " version INTEGER PRIMARY KEY,"
    " applied_at INTEGER NOT NULL)";

// Must run inside the transaction Migrate has opened: it returns at the first error and leaves
// undoing earlier steps to the caller's rollback. On a new database with a one-entry list, current
// is 0 and latest is 1, so version 1 runs and is recorded; at the next open current is 1 and
// nothing runs.
Status applyMissing(Connection& connection, const std::vector<Migration>& migrations) {
  QZ_RETURN_IF_ERROR(connection.Exec(kVersionTable));
  QZ_ASSIGN_OR_RETURN(int current, CurrentSchemaVersion(connection));
  // Taking the last entry as the highest relies on ascending order, which the loop below checks.
  int latest = migrations.empty() ? 0 : migrations.back().version;
  // For example, a database at version 2 with a list ending at 1 stops here, before any migration
  // runs.
  if (current > latest)
    return Fail("the database schema (version " + std::to_string(current) +
                ") is newer than this qzd knows (version " + std::to_string(latest) + ")");
  int expected = 1;
  for (const Migration& migration : migrations) {
    // Entries already applied are checked too. A list of 1, 3 on a new database runs 1, then fails
    // at 3 because 2 was expected, and the rollback undoes 1 as well.
    if (migration.version != expected) return Fail("migrations are not numbered 1, 2, 3, ...");
    ++expected;
    if (migration.version <= current) continue;
    QZ_RETURN_IF_ERROR(connection.Exec(migration.sql));
    QZ_ASSIGN_OR_RETURN(auto insert,
                        connection.Prepare("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)"));
    QZ_RETURN_IF_ERROR(insert.Bind(1, migration.version).Bind(2, static_cast<int64_t>(std::time(nullptr))).Run());
  }
  return {};
}

}  // namespace

// A schema change goes in as a new entry at the end with the next number. Editing an existing
// entry does not reach databases that already recorded its version, because applyMissing skips it
// there.
const std::vector<Migration>& SqliteMigrations() {
  static const std::vector<Migration> migrations{
      {1, kInitialSchema},
  };
  return migrations;
}

Result<int> CurrentSchemaVersion(Connection& connection) {
  // Asks sqlite_master first because preparing a SELECT on a missing table is an error, while a
  // new database should report 0.
  QZ_ASSIGN_OR_RETURN(auto exists, connection.Prepare(
      "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'"));
  QZ_ASSIGN_OR_RETURN(bool row, exists.Step());
  if (!row || exists.Int(0) == 0) return 0;
  // max() over an empty table is NULL; coalesce turns it into 0, the state right after
  // kVersionTable has first run.
  QZ_ASSIGN_OR_RETURN(auto query, connection.Prepare("SELECT coalesce(max(version), 0) FROM schema_version"));
  QZ_ASSIGN_OR_RETURN(row, query.Step());
  return row ? static_cast<int>(query.Int(0)) : 0;
}

// Must be called outside a transaction, as SQLite does not nest BEGIN. The wait for another
// process is bounded by the connection's busy timeout, after which BEGIN fails with nothing
// changed.
Status Migrate(Connection& connection, const std::vector<Migration>& migrations) {
  // EXCLUSIVE: a second process starting at the same time waits, then
  // finds the schema already in place.
  QZ_RETURN_IF_ERROR(connection.Exec("BEGIN EXCLUSIVE"));
  Status status = applyMissing(connection, migrations);
  // The rollback's own result is dropped so that the caller gets the error that caused it.
  if (!status) {
    (void)connection.Exec("ROLLBACK");
    return status;
  }
  // SQLite can leave the transaction open when COMMIT fails, so this path needs a rollback too.
  if (Status commit = connection.Exec("COMMIT"); !commit) {
    (void)connection.Exec("ROLLBACK");
    return commit;
  }
  return {};
}

}  // namespace qz::qzd::store
