/*
 * Supplies the ordered SQL scripts that build the schema. Each constant above SchemaMigrations
 * holds one script, and that function pairs it with its version; Migrate then runs the ones a
 * database lacks, so a new database runs 1 to 11 and one at version 7 runs 8 to 11. Scripts build
 * on the tables as earlier ones left them, so their order matters. Words in braces, such as {blob}
 * and {auto_key}, are placeholders that the dialect fills in for its engine before the SQL runs. A
 * script already applied to a database is not run there again, so a schema change belongs in a new
 * script at the end.
 */
#include "qzd/store/sql/schema.h"

namespace qz::qzd::store::sql {
namespace {

// Times are Unix seconds; JSON members are compact JSON text; the e-mail
// key is the address in ASCII lower case, so look-ups ignore case.
constexpr char kInitialSchema[] = R"sql(
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value {blob} NOT NULL
);
CREATE TABLE accounts (
  uuid TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  name TEXT NOT NULL,
  state TEXT NOT NULL,
  created_at BIGINT NOT NULL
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
  srp_iterations BIGINT NOT NULL,
  srp_salt TEXT NOT NULL,
  verifier TEXT NOT NULL,
  keyset_version BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  last_auth_at BIGINT NOT NULL
);
CREATE INDEX users_by_account ON users(account_uuid);
CREATE TABLE email_aliases (
  email_key TEXT PRIMARY KEY,
  user_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE
);
CREATE TABLE keysets (
  id {auto_key},
  owner_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE,
  uuid TEXT NOT NULL,
  encrypted_by TEXT NOT NULL,
  sn BIGINT NOT NULL,
  enc_sym_key TEXT NOT NULL,
  enc_pri_key TEXT NOT NULL,
  pub_key TEXT NOT NULL,
  enc_spri_key TEXT NOT NULL,
  spub_key TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  UNIQUE (owner_uuid, uuid)
);
CREATE TABLE vaults (
  uuid TEXT PRIMARY KEY,
  account_uuid TEXT NOT NULL REFERENCES accounts(uuid) ON DELETE CASCADE,
  type TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  attr_version BIGINT NOT NULL,
  content_version BIGINT NOT NULL,
  enc_attrs TEXT NOT NULL,
  active_item_count BIGINT NOT NULL,
  client_access BIGINT NOT NULL
);
CREATE INDEX vaults_by_account ON vaults(account_uuid);
CREATE TABLE vault_access (
  vault_uuid TEXT NOT NULL REFERENCES vaults(uuid) ON DELETE CASCADE,
  accessor_type TEXT NOT NULL,
  accessor_uuid TEXT NOT NULL,
  access_version BIGINT NOT NULL,
  acl BIGINT NOT NULL,
  lease_timeout BIGINT NOT NULL,
  vault_key_sn BIGINT NOT NULL,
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
  permissions BIGINT NOT NULL,
  attr_version BIGINT NOT NULL,
  pub_key TEXT NOT NULL,
  recoverable_keyset TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX groups_by_account ON user_groups(account_uuid, type);
CREATE TABLE group_memberships (
  group_uuid TEXT NOT NULL REFERENCES user_groups(uuid) ON DELETE CASCADE,
  member_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE,
  role TEXT NOT NULL,
  state TEXT NOT NULL,
  version BIGINT NOT NULL,
  keyset_uuid TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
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
  created_at BIGINT NOT NULL,
  last_seen_at BIGINT NOT NULL,
  PRIMARY KEY (owner, uuid)
);
CREATE TABLE sessions (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  user_uuid TEXT NOT NULL,
  device_uuid TEXT NOT NULL,
  state TEXT NOT NULL,
  key {blob} NOT NULL,
  created_at BIGINT NOT NULL,
  last_used_at BIGINT NOT NULL
);
CREATE INDEX sessions_by_last_use ON sessions(last_used_at);
CREATE INDEX sessions_by_device ON sessions(owner, device_uuid);
CREATE TABLE totp_secrets (
  user_uuid TEXT PRIMARY KEY REFERENCES users(uuid) ON DELETE CASCADE,
  secret {blob} NOT NULL,
  digits BIGINT NOT NULL,
  period BIGINT NOT NULL,
  last_step BIGINT NOT NULL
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
  created_at BIGINT NOT NULL
);
CREATE TABLE signin_failures (
  id {auto_key},
  owner TEXT NOT NULL,
  time BIGINT NOT NULL
);
CREATE INDEX signin_failures_by_owner ON signin_failures(owner, time);
CREATE TABLE audit_events (
  eid {auto_key},
  account_uuid TEXT NOT NULL,
  time BIGINT NOT NULL,
  actor_uuid TEXT NOT NULL,
  action TEXT NOT NULL,
  object_type TEXT NOT NULL,
  object_uuid TEXT NOT NULL,
  aux_info TEXT NOT NULL,
  aux_uuid TEXT NOT NULL
);
CREATE INDEX audit_events_by_account ON audit_events(account_uuid, eid);
)sql";

// Rows get their seq as they are inserted, so the ORDER BY of each copy is what carries the old
// order over: devices stored as A, B, C get rising values in that order. The former primary keys
// become UNIQUE, which still lets foreign keys refer to them. A child table is created against the
// parent's _new table and follows it through the rename. The order of storage of duo_transactions
// is not recorded; it is copied because it refers to duo_devices. Indexes go with their dropped
// tables, so they are created again, under the same names, after the drops.
constexpr char kStoredOrderKeys[] = R"sql(
-- Rows that are listed in the order they were stored get a key that records
-- that order. Each table is copied into its new form in stored order; a
-- table that others refer to is dropped only after them, so that dropping
-- it removes no rows elsewhere.
CREATE TABLE devices_new (
  seq {auto_key},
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
  created_at BIGINT NOT NULL,
  last_seen_at BIGINT NOT NULL,
  UNIQUE (owner, uuid)
);
INSERT INTO devices_new (owner, uuid, client_name, client_version, name, model, os_name, os_version,
                         user_agent, state, created_at, last_seen_at)
  SELECT owner, uuid, client_name, client_version, name, model, os_name, os_version,
         user_agent, state, created_at, last_seen_at
  FROM devices ORDER BY {stored_order};
DROP TABLE devices;
ALTER TABLE devices_new RENAME TO devices;

CREATE TABLE vaults_new (
  seq {auto_key},
  uuid TEXT NOT NULL UNIQUE,
  account_uuid TEXT NOT NULL REFERENCES accounts(uuid) ON DELETE CASCADE,
  type TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  attr_version BIGINT NOT NULL,
  content_version BIGINT NOT NULL,
  enc_attrs TEXT NOT NULL,
  active_item_count BIGINT NOT NULL,
  client_access BIGINT NOT NULL
);
INSERT INTO vaults_new (uuid, account_uuid, type, created_at, updated_at, attr_version, content_version,
                        enc_attrs, active_item_count, client_access)
  SELECT uuid, account_uuid, type, created_at, updated_at, attr_version, content_version,
         enc_attrs, active_item_count, client_access
  FROM vaults ORDER BY {stored_order};
CREATE TABLE vault_access_new (
  seq {auto_key},
  vault_uuid TEXT NOT NULL REFERENCES vaults_new(uuid) ON DELETE CASCADE,
  accessor_type TEXT NOT NULL,
  accessor_uuid TEXT NOT NULL,
  access_version BIGINT NOT NULL,
  acl BIGINT NOT NULL,
  lease_timeout BIGINT NOT NULL,
  vault_key_sn BIGINT NOT NULL,
  encrypted_by TEXT NOT NULL,
  enc_vault_key TEXT NOT NULL,
  UNIQUE (vault_uuid, accessor_type, accessor_uuid)
);
INSERT INTO vault_access_new (vault_uuid, accessor_type, accessor_uuid, access_version, acl, lease_timeout,
                              vault_key_sn, encrypted_by, enc_vault_key)
  SELECT vault_uuid, accessor_type, accessor_uuid, access_version, acl, lease_timeout,
         vault_key_sn, encrypted_by, enc_vault_key
  FROM vault_access ORDER BY {stored_order};
DROP TABLE vault_access;
DROP TABLE vaults;
ALTER TABLE vaults_new RENAME TO vaults;
ALTER TABLE vault_access_new RENAME TO vault_access;
CREATE INDEX vaults_by_account ON vaults(account_uuid);

CREATE TABLE user_groups_new (
  seq {auto_key},
  uuid TEXT NOT NULL UNIQUE,
  account_uuid TEXT NOT NULL REFERENCES accounts(uuid) ON DELETE CASCADE,
  type TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  state TEXT NOT NULL,
  permissions BIGINT NOT NULL,
  attr_version BIGINT NOT NULL,
  pub_key TEXT NOT NULL,
  recoverable_keyset TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
INSERT INTO user_groups_new (uuid, account_uuid, type, name, description, state, permissions, attr_version,
                             pub_key, recoverable_keyset, created_at, updated_at)
  SELECT uuid, account_uuid, type, name, description, state, permissions, attr_version,
         pub_key, recoverable_keyset, created_at, updated_at
  FROM user_groups ORDER BY {stored_order};
CREATE TABLE group_memberships_new (
  seq {auto_key},
  group_uuid TEXT NOT NULL REFERENCES user_groups_new(uuid) ON DELETE CASCADE,
  member_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE,
  role TEXT NOT NULL,
  state TEXT NOT NULL,
  version BIGINT NOT NULL,
  keyset_uuid TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (group_uuid, member_uuid)
);
INSERT INTO group_memberships_new (group_uuid, member_uuid, role, state, version, keyset_uuid,
                                   created_at, updated_at)
  SELECT group_uuid, member_uuid, role, state, version, keyset_uuid, created_at, updated_at
  FROM group_memberships ORDER BY {stored_order};
DROP TABLE group_memberships;
DROP TABLE user_groups;
ALTER TABLE user_groups_new RENAME TO user_groups;
ALTER TABLE group_memberships_new RENAME TO group_memberships;
CREATE INDEX groups_by_account ON user_groups(account_uuid, type);
CREATE INDEX memberships_by_member ON group_memberships(member_uuid);

CREATE TABLE duo_devices_new (
  seq {auto_key},
  id TEXT NOT NULL UNIQUE,
  user_uuid TEXT NOT NULL REFERENCES users(uuid) ON DELETE CASCADE,
  name TEXT NOT NULL,
  number TEXT NOT NULL,
  type TEXT NOT NULL,
  capabilities TEXT NOT NULL,
  decision TEXT NOT NULL
);
INSERT INTO duo_devices_new (id, user_uuid, name, number, type, capabilities, decision)
  SELECT id, user_uuid, name, number, type, capabilities, decision
  FROM duo_devices ORDER BY {stored_order};
CREATE TABLE duo_transactions_new (
  txid TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL REFERENCES duo_devices_new(id) ON DELETE CASCADE,
  method TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
INSERT INTO duo_transactions_new (txid, session_id, device_id, method, created_at)
  SELECT txid, session_id, device_id, method, created_at FROM duo_transactions;
DROP TABLE duo_transactions;
DROP TABLE duo_devices;
ALTER TABLE duo_devices_new RENAME TO duo_devices;
ALTER TABLE duo_transactions_new RENAME TO duo_transactions;
CREATE INDEX duo_devices_by_user ON duo_devices(user_uuid);
)sql";

// The session requests remembered to refuse replays (api/replay.h).
constexpr char kSessionRequests[] = R"sql(
CREATE TABLE session_requests (
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  request_id BIGINT NOT NULL,
  fingerprint TEXT NOT NULL,
  PRIMARY KEY (session_id, request_id, fingerprint)
);
)sql";

// The uploader carries no foreign key, so a file's row outlasts the user who uploaded it, while
// the account's deletion cascades to it. That cascade reaches rows only: bytes in a folder are
// outside the database and have to be removed separately. signing_key is a text column, so its
// sealed form is stored as base64url (see kSecretColumns in secrets.cc, which lists it as text).
// Later scripts extend this table: version 8 adds the "referenced" column and an index by account,
// and version 10 adds a table for bytes that are kept in the database.
constexpr char kFiles[] = R"sql(
-- Uploaded files; their bytes lie in the file folder under their ID.
CREATE TABLE files (
  id TEXT PRIMARY KEY,
  account_uuid TEXT NOT NULL REFERENCES accounts(uuid) ON DELETE CASCADE,
  uploader_uuid TEXT NOT NULL,
  size BIGINT NOT NULL,
  signing_key TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
)sql";

// The UNIQUE pair lets two vaults each hold an item "a" but refuses a second "a" in one vault. It
// is also the target of the two-column foreign key in version 8, so it can't be dropped or
// narrowed while that table exists. Updating a row in place keeps its seq and so its place in the
// listing; deleting and inserting it again would move it to the end. The file_references column
// here is JSON text. Version 8 creates a table of the same name and fills it by searching this
// text for file IDs. changer_uuid has no foreign key, so an item outlasts the user who last
// changed it.
constexpr char kVaultItems[] = R"sql(
-- Items are listed in the order they were first stored; an item's UUID
-- names it within its vault.
CREATE TABLE vault_items (
  seq {auto_key},
  vault_uuid TEXT NOT NULL REFERENCES vaults(uuid) ON DELETE CASCADE,
  uuid TEXT NOT NULL,
  template_uuid TEXT NOT NULL,
  fave_index BIGINT NOT NULL,
  scope TEXT NOT NULL,
  trashed TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  changer_uuid TEXT NOT NULL,
  item_version BIGINT NOT NULL,
  encrypted_by TEXT NOT NULL,
  file_references TEXT NOT NULL,
  enc_overview TEXT NOT NULL,
  enc_details TEXT NOT NULL,
  UNIQUE (vault_uuid, uuid)
);
)sql";

// The sealed bodies each session has sent (api/replay.h): unlike its
// request IDs, they are kept for as long as the session is.
constexpr char kSessionBodies[] = R"sql(
CREATE TABLE session_bodies (
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  fingerprint TEXT NOT NULL,
  PRIMARY KEY (session_id, fingerprint)
);
)sql";

// Failed sign-ins are counted per source within their owner (see
// api/signin_failures.h); those from before have none, and are soon gone.
constexpr char kSigninFailureSources[] = R"sql(
ALTER TABLE signin_failures ADD COLUMN source TEXT NOT NULL DEFAULT '';
DROP INDEX signin_failures_by_owner;
CREATE INDEX signin_failures_by_source ON signin_failures(owner, source, time);
)sql";

// Which items refer to which files, so that files no item refers to can be
// found and removed; a reference goes with its item (and so with its
// vault). "referenced" is 1 once an item has referred to the file. The
// references that items already hold are found in their JSON text, where a
// file's ID stands as "fileId":"<id>".
constexpr char kFileReferences[] = R"sql(
CREATE TABLE file_references (
  file_id TEXT NOT NULL REFERENCES files(id),
  vault_uuid TEXT NOT NULL,
  item_uuid TEXT NOT NULL,
  PRIMARY KEY (vault_uuid, item_uuid, file_id),
  FOREIGN KEY (vault_uuid, item_uuid) REFERENCES vault_items(vault_uuid, uuid) ON DELETE CASCADE
);
CREATE INDEX file_references_by_file ON file_references(file_id);
ALTER TABLE files ADD COLUMN referenced BIGINT NOT NULL DEFAULT 0;
CREATE INDEX files_by_account ON files(account_uuid);
INSERT INTO file_references (file_id, vault_uuid, item_uuid)
  SELECT f.id, i.vault_uuid, i.uuid
  FROM files f
  JOIN vaults v ON v.account_uuid = f.account_uuid
  JOIN vault_items i ON i.vault_uuid = v.uuid AND i.file_references LIKE '%"fileId":"' || f.id || '"%';
UPDATE files SET referenced = 1 WHERE id IN (SELECT file_id FROM file_references);
)sql";

// Who can open what is looked up from the user's side: its own entries and
// its groups' (memberships are indexed by member already). Memberships
// left pending by the earlier provisioning of administrators held no key
// set and give nothing; they go, so that an owner can add those users to
// the owners group with its keys.
constexpr char kAccessByAccessor[] = R"sql(
CREATE INDEX vault_access_by_accessor ON vault_access(accessor_type, accessor_uuid);
DELETE FROM group_memberships WHERE state = 'P' AND keyset_uuid = '';
)sql";

// The bytes of files kept in the database rather than in a folder (as qzd
// on PostgreSQL keeps them), in chunks numbered from 0, so that neither an
// upload nor a download holds a whole file in memory. A file's chunks may
// be written before its row in the same transaction, and go with the row.
constexpr char kFileChunks[] = R"sql(
CREATE TABLE file_chunks (
  file_id TEXT NOT NULL REFERENCES files(id) ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED,
  chunk BIGINT NOT NULL,
  bytes {blob} NOT NULL,
  PRIMARY KEY (file_id, chunk)
);
)sql";

// Invitations to join, kept by the SHA-256 of their token (never the token
// itself). A used or revoked invitation stays, for the operator's list.
constexpr char kInvitations[] = R"sql(
CREATE TABLE invitations (
  id TEXT PRIMARY KEY,
  token_hash TEXT NOT NULL UNIQUE,
  kind TEXT NOT NULL,
  account_uuid TEXT NOT NULL,
  email TEXT NOT NULL,
  name TEXT NOT NULL,
  admin BIGINT NOT NULL,
  iterations BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  used_at BIGINT NOT NULL,
  revoked_at BIGINT NOT NULL,
  user_uuid TEXT NOT NULL
);
CREATE INDEX invitations_by_creation ON invitations(created_at, id);
)sql";

}  // namespace

// The versions must run 1, 2, 3, ... without gaps, because Migrate refuses any other list; the
// next script is therefore 12, appended last. The last version is also the one a database is
// upgraded to, so appending an entry makes existing databases count as older. The order can't be
// shuffled: version 2 rebuilds tables of version 1, version 7 drops an index that version 1
// created, version 8 refers to files (4) and vault_items (5), and version 10 refers to files
// again. Renumbering would also break existing databases, since schema_version records which
// numbers they have applied.
const std::vector<Migration>& SchemaMigrations() {
  // Built on the first call and once only, even when threads call together, because C++ guards the
  // initialization of a local static. Building it on demand also means that code running during
  // static initialization elsewhere can call this function without depending on the order in which
  // source files are initialized. Each script is copied into the std::string of its Migration with
  // its placeholders still in it, so the same list serves every engine.
  static const std::vector<Migration> migrations{
      {1, kInitialSchema},
      {2, kStoredOrderKeys},
      {3, kSessionRequests},
      {4, kFiles},
      {5, kVaultItems},
      {6, kSessionBodies},
      {7, kSigninFailureSources},
      {8, kFileReferences},
      {9, kAccessByAccessor},
      {10, kFileChunks},
      {11, kInvitations},
  };
  // The reference stays good after the return because the list is static, so callers may keep it
  // without copying the scripts. It is const, so a caller that needs a shorter or longer list, say
  // to build a database at version 3, has to copy it first.
  return migrations;
}

}  // namespace qz::qzd::store::sql
