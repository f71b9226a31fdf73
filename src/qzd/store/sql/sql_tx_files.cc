// Uploaded files and the items' references to them; the key that signs
// references to a file is sealed.
#include <set>

#include "qzd/store/sql/secrets.h"
#include "qzd/store/sql/sql_tx.h"

namespace qz::qzd::store::sql {
namespace {

// Stores uploaded files as a row in files plus numbered chunks in file_chunks, and keeps track of
// which items refer to them in file_references. The signing key is sealed on insert and opened
// again in FindFile. Clearing up takes two steps: ListUnreferencedFiles proposes candidates, and
// DeleteUnreferencedFile checks again before it removes one.
constexpr char kFileColumns[] = "id, account_uuid, uploader_uuid, size, signing_key, created_at";

// The signing key is copied as stored, still sealed. FindFile opens it afterwards; the records
// from ListUnreferencedFiles keep the sealed form.
FileRecord readFile(const Row& row) {
  FileRecord f;
  f.id = row.Text("id");
  f.accountUUID = row.Text("account_uuid");
  f.uploaderUUID = row.Text("uploader_uuid");
  f.size = row.Uint64("size");
  f.signingKeyJSON = row.Text("signing_key");
  f.createdAt = row.Int("created_at");
  return f;
}

uint64_t readBytes(const Row& row) { return row.Uint64("n"); }

Bytes readChunk(const Row& row) { return row.Blob("bytes"); }

}  // namespace

Result<std::optional<FileRecord>> SQLTx::FindFile(std::string_view accountUUID, std::string_view id) {
  // The account is part of the condition, so asking for another account's file gives the same
  // empty result as an unknown id.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT " + std::string(kFileColumns) +
                                          " FROM files WHERE id = ? AND account_uuid = ?"));
  QZ_ASSIGN_OR_RETURN(std::optional<FileRecord> file, One(s->Bind(id, accountUUID), readFile));
  if (file) {
    QZ_ASSIGN_OR_RETURN(file->signingKeyJSON, OpenText(secrets_, file->signingKeyJSON));
  }
  return file;
}

Status SQLTx::InsertFile(const FileRecord& f) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO files (id, account_uuid, uploader_uuid, size, signing_key, "
                                          "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
  // The sealed text goes into a variable of its own; the caller's record keeps the plain key.
  QZ_ASSIGN_OR_RETURN(std::string signingKey, SealText(secrets_, f.signingKeyJSON));
  return s->Bind(f.id, f.accountUUID, f.uploaderUUID, f.size, signingKey, f.createdAt).Run();
}

Status SQLTx::InsertFileChunk(std::string_view id, int64_t index, std::string_view bytes) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("INSERT INTO file_chunks (file_id, chunk, bytes) VALUES (?, ?, ?)"));
  // AsBlob has the bytes bound as binary, to match the Blob read in readChunk. The index is the
  // caller's, and nothing here compares the chunks with the size in the files row.
  return s->Bind(id, index, AsBlob{bytes}).Run();
}

Result<std::optional<Bytes>> SQLTx::FindFileChunk(std::string_view id, int64_t index) {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT bytes FROM file_chunks WHERE file_id = ? AND chunk = ?"));
  return One(s->Bind(id, index), readChunk);
}

Result<uint64_t> SQLTx::AccountFileBytes(std::string_view accountUUID) {
  // In SQL a sum over no rows is NULL, so coalesce makes an account without files count as 0. The
  // cast settles the result as a 64-bit integer, whatever type the database gives a sum.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT CAST(coalesce(sum(size), 0) AS BIGINT) AS n FROM files "
                                          "WHERE account_uuid = ?"));
  QZ_ASSIGN_OR_RETURN(auto bytes, One(s->Bind(accountUUID), readBytes));
  return bytes.value_or(0);
}

// The first number is the count of files, the second their total size. Here n is the count,
// whereas in AccountFileBytes the same name holds the bytes.
Result<std::pair<uint64_t, uint64_t>> SQLTx::CountFiles() {
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("SELECT count(*) AS n, CAST(coalesce(sum(size), 0) AS BIGINT) AS bytes "
                                          "FROM files"));
  using Counted = std::pair<uint64_t, uint64_t>;
  QZ_ASSIGN_OR_RETURN(auto counted, One<Counted>(*s, [](const Row& row) {
    return Counted(static_cast<uint64_t>(row.Int("n")), row.Uint64("bytes"));
  }));
  return counted.value_or(Counted{0, 0});
}

Result<std::vector<FileRecord>> SQLTx::ListUnreferencedFiles(int64_t uploadedBy, int limit) {
  // A file without references qualifies if it was referenced once, or if it is old enough. With
  // uploadedBy 100, a file created at 150 and not yet referenced is spared, so that an upload has
  // time to be attached to an item; the same file with referenced = 1 is listed at once.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare(
      "SELECT " + std::string(kFileColumns) + " FROM files WHERE (referenced = 1 OR created_at <= ?) "
      "AND NOT EXISTS (SELECT 1 FROM file_references r WHERE r.file_id = files.id) "
      "ORDER BY created_at, id LIMIT ?"));
  return All(s->Bind(uploadedBy, limit), readFile);
}

// Replaces the item's whole set of references: the old rows go first, then the new ones are
// written. An empty list therefore leaves the item with none. An error midway returns at once, and
// this method does not itself undo the statements already run.
Status SQLTx::SetItemFileReferences(std::string_view vaultUUID, std::string_view itemUUID,
                                    const std::vector<std::string>& fileIDs) {
  QZ_ASSIGN_OR_RETURN(auto forget, db_.Prepare("DELETE FROM file_references WHERE vault_uuid = ? AND item_uuid = ?"));
  QZ_RETURN_IF_ERROR(forget->Bind(vaultUUID, itemUUID).Run());
  // The set drops repeated IDs, so that b, a, b inserts one row for a and one for b.
  for (const std::string& id : std::set<std::string>(fileIDs.begin(), fileIDs.end())) {
    QZ_ASSIGN_OR_RETURN(auto refer, db_.Prepare("INSERT INTO file_references (file_id, vault_uuid, item_uuid) "
                                                "VALUES (?, ?, ?)"));
    QZ_RETURN_IF_ERROR(refer->Bind(id, vaultUUID, itemUUID).Run());
    // The mark is set here and not taken back when references are deleted. That is how
    // ListUnreferencedFiles tells a file that has lost its references from a new upload.
    QZ_ASSIGN_OR_RETURN(auto mark, db_.Prepare("UPDATE files SET referenced = 1 WHERE id = ?"));
    QZ_RETURN_IF_ERROR(mark->Bind(id).RunOnExisting("store: no such file"));
  }
  return {};
}

Result<bool> SQLTx::DeleteUnreferencedFile(std::string_view id) {
  // The reference check stands inside the DELETE, so a file that gained a reference after it was
  // listed is kept. The id is bound twice, once for each placeholder. False can mean either an
  // unknown id or a file still in use.
  QZ_ASSIGN_OR_RETURN(auto s, db_.Prepare("DELETE FROM files WHERE id = ? "
                                          "AND NOT EXISTS (SELECT 1 FROM file_references r WHERE r.file_id = ?)"));
  QZ_RETURN_IF_ERROR(s->Bind(id, id).Run());
  return s->Changes() > 0;
}

}  // namespace qz::qzd::store::sql
