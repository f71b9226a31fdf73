// Uploaded files.
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

FileRecord readFile(const Row& row) {
  FileRecord f;
  f.id = row.Text("id");
  f.accountUUID = row.Text("account_uuid");
  f.uploaderUUID = row.Text("uploader_uuid");
  f.size = row.Uint64("size");
  f.signingKeyJson = row.Text("signing_key");
  f.createdAt = row.Int("created_at");
  return f;
}

}  // namespace

Result<std::optional<FileRecord>> SqlTx::FindFile(std::string_view accountUUID, std::string_view id) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT id, account_uuid, uploader_uuid, size, signing_key, created_at "
                                          "FROM files WHERE id = ? AND account_uuid = ?"));
  return One(s->Bind(id, accountUUID), readFile);
}

Status SqlTx::InsertFile(const FileRecord& f) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO files (id, account_uuid, uploader_uuid, size, signing_key, "
                                          "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
  return s->Bind(f.id, f.accountUUID, f.uploaderUUID, f.size, f.signingKeyJson, f.createdAt)
      .Run();
}

}  // namespace qz::qzd::store::sql
