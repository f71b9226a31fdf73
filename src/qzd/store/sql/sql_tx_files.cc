// Uploaded files; the key that signs references to a file is sealed.
#include "qzd/store/sql/secrets.h"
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
  QZ_ASSIGN_OR_RETURN(std::optional<FileRecord> file, One(s->Bind(id, accountUUID), readFile));
  if (file) {
    QZ_ASSIGN_OR_RETURN(file->signingKeyJson, OpenText(secrets_, file->signingKeyJson));
  }
  return file;
}

Status SqlTx::InsertFile(const FileRecord& f) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO files (id, account_uuid, uploader_uuid, size, signing_key, "
                                          "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
  QZ_ASSIGN_OR_RETURN(std::string signingKey, SealText(secrets_, f.signingKeyJson));
  return s->Bind(f.id, f.accountUUID, f.uploaderUUID, f.size, signingKey, f.createdAt).Run();
}

}  // namespace qz::qzd::store::sql
