// The items of vaults.
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// Stores the items of vaults and reads them in two shapes: lists carry the overview columns, while
// a single item also brings enc_details. The shared list therefore ends before enc_details, and
// FindItem and InsertItem append that column themselves. An item is named by its vault and uuid
// together, and lists follow seq, which is not part of the record.
constexpr char kOverviewColumns[] =
    "vault_uuid, uuid, template_uuid, fave_index, scope, trashed, created_at, updated_at, changer_uuid, "
    "item_version, encrypted_by, file_references, enc_overview";

ItemRecord readOverview(const Row& row) {
  ItemRecord i;
  i.vaultUUID = row.Text("vault_uuid");
  i.uuid = row.Text("uuid");
  i.templateUUID = row.Text("template_uuid");
  i.faveIndex = row.Uint32("fave_index");
  i.scope = row.Text("scope");
  i.trashed = row.Text("trashed");
  i.createdAt = row.Int("created_at");
  i.updatedAt = row.Int("updated_at");
  i.changerUUID = row.Text("changer_uuid");
  i.itemVersion = row.Uint32("item_version");
  i.encryptedBy = row.Text("encrypted_by");
  i.fileReferencesJSON = row.Text("file_references");
  i.encOverviewJSON = row.Text("enc_overview");
  return i;
}

// Builds on readOverview, so a new overview column is added in one place. The row must come from a
// SELECT that also names enc_details.
ItemRecord readItem(const Row& row) {
  ItemRecord i = readOverview(row);
  i.encDetailsJSON = row.Text("enc_details");
  return i;
}

}  // namespace

Result<std::vector<ItemRecord>> SQLTx::ListItemOverviews(std::string_view vaultUUID) {
  // Leaves enc_details out of the SELECT, so the records come back with encDetailsJSON not filled
  // in. They are not fit to be passed to UpdateItem.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kOverviewColumns) +
                                          " FROM vault_items WHERE vault_uuid = ? ORDER BY seq"));
  return All(s->Bind(vaultUUID), readOverview);
}

Result<std::optional<ItemRecord>> SQLTx::FindItem(std::string_view vaultUUID, std::string_view uuid) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kOverviewColumns) +
                                          ", enc_details FROM vault_items WHERE vault_uuid = ? AND uuid = ?"));
  return One(s->Bind(vaultUUID, uuid), readItem);
}

Status SQLTx::InsertItem(const ItemRecord& i) {
  // Thirteen overview columns and enc_details make fourteen placeholders, with the details bound
  // last.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO vault_items (" + std::string(kOverviewColumns) +
                                          ", enc_details) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  s->Bind(i.vaultUUID, i.uuid, i.templateUUID, i.faveIndex, i.scope, i.trashed, i.createdAt, i.updatedAt,
          i.changerUUID, i.itemVersion, i.encryptedBy, i.fileReferencesJSON, i.encOverviewJSON, i.encDetailsJSON);
  return s->Run();
}

// Overwrites every column except the vault, the uuid, created_at and seq, so start from a full
// record, as FindItem returns it; one from ListItemOverviews would wipe the stored details. The
// version is stored as given, without comparing it with the stored one. The file_references text
// is a column of the item, apart from the table that SetItemFileReferences maintains.
Status SQLTx::UpdateItem(const ItemRecord& i) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "UPDATE vault_items SET template_uuid = ?, fave_index = ?, scope = ?, trashed = ?, updated_at = ?, "
      "changer_uuid = ?, item_version = ?, encrypted_by = ?, file_references = ?, enc_overview = ?, "
      "enc_details = ? WHERE vault_uuid = ? AND uuid = ?"));
  s->Bind(i.templateUUID, i.faveIndex, i.scope, i.trashed, i.updatedAt, i.changerUUID, i.itemVersion,
          i.encryptedBy, i.fileReferencesJSON, i.encOverviewJSON, i.encDetailsJSON, i.vaultUUID, i.uuid);
  return s->RunOnExisting("store: no such item");
}

}  // namespace qz::qzd::store::sql
