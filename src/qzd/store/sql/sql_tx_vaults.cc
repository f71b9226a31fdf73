// Vaults and their access entries.
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// These names serve both the SELECTs and InsertVault, where the question marks and the bound
// values follow them by position: ten names, ten marks, ten values. A column added or moved here
// needs the same change there.
constexpr char kVaultColumns[] =
    "uuid, account_uuid, type, created_at, updated_at, attr_version, content_version, enc_attrs, "
    "active_item_count, client_access";

// InsertVaultAccess depends on this order in the same way, with nine columns.
constexpr char kVaultAccessColumns[] =
    "vault_uuid, accessor_type, accessor_uuid, access_version, acl, lease_timeout, vault_key_sn, "
    "encrypted_by, enc_vault_key";

// Columns are looked up by name, so their order does not matter here, but a new field can be read
// only if the SELECT lists its column.
VaultRecord readVault(const Row& row) {
  VaultRecord v;
  v.uuid = row.Text("uuid");
  v.accountUUID = row.Text("account_uuid");
  v.type = row.Text("type");
  v.createdAt = row.Int("created_at");
  v.updatedAt = row.Int("updated_at");
  v.attrVersion = row.Uint32("attr_version");
  v.contentVersion = row.Uint32("content_version");
  v.encAttrsJSON = row.Text("enc_attrs");
  v.activeItemCount = row.Uint32("active_item_count");
  v.clientAccess = row.Uint64("client_access");
  return v;
}

VaultAccessRecord readVaultAccess(const Row& row) {
  VaultAccessRecord a;
  a.vaultUUID = row.Text("vault_uuid");
  a.accessorType = row.Text("accessor_type");
  a.accessorUUID = row.Text("accessor_uuid");
  a.accessVersion = row.Uint32("access_version");
  a.acl = row.Uint64("acl");
  a.leaseTimeout = row.Uint32("lease_timeout");
  a.vaultKeySN = row.Uint32("vault_key_sn");
  a.encryptedBy = row.Text("encrypted_by");
  a.encVaultKeyJSON = row.Text("enc_vault_key");
  return a;
}

// "n" is the alias that CountVaultAccessOf gives to count(*), so the two must change together.
int64_t readCount(const Row& row) { return row.Int("n"); }

}  // namespace

// The uuid is bound, not written into the SQL, so the text is the same on each call and
// SqliteConnection can reuse the statement it compiled before. An unknown uuid gives an empty
// optional rather than an error.
Result<std::optional<VaultRecord>> SQLTx::FindVault(std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kVaultColumns) + " FROM vaults WHERE uuid = ?"));
  return One(s->Bind(uuid), readVault);
}

// InsertVault supplies no seq, so the table itself provides the value that orders this list.
Result<std::vector<VaultRecord>> SQLTx::ListVaults(std::string_view accountUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kVaultColumns) +
                                          " FROM vaults WHERE account_uuid = ? ORDER BY seq"));
  return All(s->Bind(accountUUID), readVault);
}

Result<std::vector<VaultAccessRecord>> SQLTx::ListVaultAccess(std::string_view vaultUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kVaultAccessColumns) +
                                          " FROM vault_access WHERE vault_uuid = ? ORDER BY seq"));
  return All(s->Bind(vaultUUID), readVaultAccess);
}

// Looks from the accessor's side, where ListVaultAccess looks from the vault's. Type and uuid are
// matched together, so a group's entries do not turn up for a user.
Result<std::vector<VaultAccessRecord>> SQLTx::ListVaultAccessOf(std::string_view accessorType,
                                                                 std::string_view accessorUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kVaultAccessColumns) +
                                          " FROM vault_access WHERE accessor_type = ? AND accessor_uuid = ? "
                                          "ORDER BY seq"));
  return All(s->Bind(accessorType, accessorUUID), readVaultAccess);
}

Result<int64_t> SQLTx::CountVaultAccessOf(std::string_view accessorType, std::string_view accessorUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT count(*) AS n FROM vault_access WHERE accessor_type = ? AND accessor_uuid = ?"));
  QZ_ASSIGN_OR_RETURN(auto n, One(s->Bind(accessorType, accessorUUID), readCount));
  // The inner result is an optional because One also serves lookups that may find nothing; a
  // missing row counts as 0.
  return n.value_or(0);
}

// Collects vaults granted to the user directly and through groups. UNION drops duplicates: with a
// direct entry for vault A and a group holding A and B, the result is A and B, each once. The
// account filter applies last, so entries that lead into another account's vaults are left out.
Result<std::vector<VaultRecord>> SQLTx::ListVaultsReachedBy(std::string_view accountUUID,
                                                            std::string_view userUUID) {
  // The entries come first and each finds its vault by key, so that the
  // account's other vaults are never read ("CROSS JOIN" keeps SQLite's
  // planner to that order; PostgreSQL reads it as a plain join).
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT " + std::string(kVaultColumns) + " FROM ("
      "SELECT vault_uuid FROM vault_access WHERE accessor_type = 'user' AND accessor_uuid = ? "
      "UNION SELECT a.vault_uuid FROM group_memberships m CROSS JOIN vault_access a "
      "WHERE m.member_uuid = ? AND a.accessor_type = 'group' AND a.accessor_uuid = m.group_uuid) reached "
      "CROSS JOIN vaults WHERE vaults.uuid = reached.vault_uuid AND vaults.account_uuid = ? ORDER BY vaults.seq"));
  // The user is bound twice, once for each half of the UNION, and the account comes last, as in
  // the SQL.
  return All(s->Bind(userUUID, userUUID, accountUUID), readVault);
}

Status SQLTx::InsertVault(const VaultRecord& v) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO vaults (" + std::string(kVaultColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  // Values are matched by position, so two swapped neighbours such as createdAt and updatedAt
  // would be stored in each other's columns without a compile error.
  s->Bind(v.uuid, v.accountUUID, v.type, v.createdAt, v.updatedAt, v.attrVersion, v.contentVersion,
          v.encAttrsJSON, v.activeItemCount, v.clientAccess);
  return s->Run();
}

Status SQLTx::InsertVaultAccess(const VaultAccessRecord& a) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "INSERT INTO vault_access (" + std::string(kVaultAccessColumns) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s->Bind(a.vaultUUID, a.accessorType, a.accessorUUID, a.accessVersion, a.acl, a.leaseTimeout, a.vaultKeySN,
          a.encryptedBy, a.encVaultKeyJSON);
  return s->Run();
}

// Rewrites the changeable columns from the whole record, so the caller must fill in every one of
// them, not just those that differ. The account and type are not written: a change to them in the
// record has no effect.
Status SQLTx::UpdateVault(const VaultRecord& v) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE vaults SET created_at = ?, updated_at = ?, attr_version = ?, content_version = ?, enc_attrs = ?, "
      "active_item_count = ?, client_access = ? WHERE uuid = ?"));
  // The uuid goes last because its mark is in the WHERE clause.
  s->Bind(v.createdAt, v.updatedAt, v.attrVersion, v.contentVersion, v.encAttrsJSON, v.activeItemCount,
          v.clientAccess, v.uuid);
  return s->RunOnExisting("store: no such vault");
}

Status SQLTx::DeleteVault(std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM vaults WHERE uuid = ?"));
  return s->Bind(uuid).RunOnExisting("store: no such vault");
}

// The three values together pick out the entry, so other accessors of the same vault keep theirs.
Status SQLTx::DeleteVaultAccess(std::string_view vaultUUID, std::string_view accessorType,
                                std::string_view accessorUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "DELETE FROM vault_access WHERE vault_uuid = ? AND accessor_type = ? AND accessor_uuid = ?"));
  return s->Bind(vaultUUID, accessorType, accessorUUID).RunOnExisting("store: no such vault access entry");
}

// Clears an accessor's entries across vaults. It uses plain Run, unlike DeleteVaultAccess, so an
// accessor without entries is not reported as an error.
Status SQLTx::DeleteVaultAccessOf(std::string_view accessorType, std::string_view accessorUUID) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM vault_access WHERE accessor_type = ? AND accessor_uuid = ?"));
  return s->Bind(accessorType, accessorUUID).Run();
}

}  // namespace qz::qzd::store::sql
