/*
 * Copies a live SQLite database and its stored files into a folder that must not yet hold a backup
 * of the same name. RunBackup checks the flags and prints the outcome, while backup does the work
 * within one read transaction on the source. The files are copied first, then the database pages
 * go into a ".partial" file, and a rename gives it the final name as the last step. Until that
 * rename succeeds, a guard removes what the run has made, so the database's final name appears
 * only after everything else is in place.
 */
#include "qzd/admin/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "qzd/files/file_folder.h"

namespace qz::qzd::admin {
namespace {

constexpr char kSqlitePrefix[] = "sqlite:";
constexpr int kBusyTimeoutMs = 5000;

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// A null handle means that SQLite could not allocate one, so there is no message to ask it for.
std::unexpected<Error> sqliteError(std::string_view what, sqlite3* db) {
  return Fail("backup: " + std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

Result<Database> openDatabase(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle gets its owner before the result is checked: SQLite usually returns one even when
  // opening fails, and it must still be closed. The error text is built from it before that
  // happens.
  Database db(raw, sqlite3_close);
  if (rc != SQLITE_OK) return sqliteError("cannot open " + path, raw);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return db;
}

Status exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sqliteError(sql, db);
  return {};
}

struct StoredFile {
  std::string id;
  bool referenced = false;  // by an item
};

// The files the snapshot's rows name, and whether an item refers to each.
Result<std::vector<StoredFile>> storedFiles(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  const char* sql =
      "SELECT id, EXISTS (SELECT 1 FROM file_references r WHERE r.file_id = files.id) FROM files ORDER BY id";
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return sqliteError("cannot list the files", db);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> query(raw, sqlite3_finalize);
  std::vector<StoredFile> out;
  int rc;
  // SQLite's text pointer is valid only until the next step, so each id is copied into a
  // StoredFile here.
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
    out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), sqlite3_column_int(raw, 1) != 0});
  // The loop also ends on an error; without this check a list cut short would pass for a complete
  // one.
  if (rc != SQLITE_DONE) return sqliteError("cannot list the files", db);
  return out;
}

std::unexpected<Error> fileError(std::string_view what, const std::string& path) {
  return Fail("backup: cannot " + std::string(what) + " " + path + ": " + std::strerror(errno));
}

// Copies the open file `from` to a new file at `to` (0600), and syncs it.
Result<uint64_t> copyInto(int from, const std::string& to) {
  // O_EXCL makes the call fail if the name exists, so no earlier copy is overwritten.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return fileError("write", to);
  std::string piece(1 << 20, '\0');
  uint64_t copied = 0;
  Status status;
  while (status) {
    // pread takes its offset from the bytes copied so far and leaves the descriptor's own position
    // alone.
    ssize_t n = pread(from, piece.data(), piece.size(), static_cast<off_t>(copied));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) status = fileError("read the file for", to);
    if (n <= 0) break;
    // write may take only part of a piece: if 1000 of 4096 bytes went out, the next round writes
    // the remaining 3096 from offset 1000. An interrupted write adds nothing to done and is tried
    // again.
    for (ssize_t done = 0; status && done < n;) {
      ssize_t w = write(out, piece.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) status = fileError("write", to);
      if (w > 0) done += w;
    }
    copied += static_cast<uint64_t>(n);
  }
  if (status && fsync(out) != 0) status = fileError("sync", to);
  // Closes the file in every case, but lets a close error count only if nothing failed earlier, so
  // the first cause is the one reported.
  if (close(out) != 0 && status) status = fileError("write", to);
  if (!status) return std::unexpected(status.error());
  return copied;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct BackedUp {
  std::string database;
  size_t files = 0;
  uint64_t fileBytes = 0;
  size_t missing = 0;  // files being collected when the backup ran
};

Result<BackedUp> backup(const std::string& path, const std::string& filesPath,
                        const std::string& dir) {
  if (!exists(path)) return Fail("there is no SQLite database at " + path);
  // An existing folder is accepted here; the loop below refuses it only if one of the three names
  // this backup needs is taken.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fileError("make the folder", dir);
  BackedUp done;
  done.database = dir + "/" + baseName(path);
  const std::string partial = done.database + ".partial";
  for (const std::string& taken : {done.database, done.database + ".files", partial})
    if (exists(taken)) return Fail("backup: " + taken + " exists already; back up into an empty folder");
  QZ_ASSIGN_OR_RETURN(files::FileFolder folder, files::FileFolder::Open(filesPath));
  // What a failed backup made goes again, so that the next one can start.
  bool finished = false;
  auto cleanUp = [&](void*) {
    std::error_code ignored;
    if (finished) return;
    for (const std::string& made : {partial, done.database + ".files"})
      std::filesystem::remove_all(made, ignored);
  };
  // The pointer to finished only serves to be non-null, so that the deleter runs on every return
  // from here on. The guard is made after the check for taken names, so it cannot delete an
  // earlier backup. It is also declared before source, so the source is closed before the removal
  // starts.
  std::unique_ptr<void, decltype(cleanUp)> guard(&finished, cleanUp);

  QZ_ASSIGN_OR_RETURN(Database source, openDatabase(path, SQLITE_OPEN_READONLY));
  // One read snapshot for the files listed, the files copied and the pages
  // copied: the backup API reads within the snapshot already open.
  QZ_RETURN_IF_ERROR(exec(source.get(), "BEGIN"));
  QZ_ASSIGN_OR_RETURN(std::vector<StoredFile> stored, storedFiles(source.get()));
  const std::string filesCopy = done.database + ".files";
  // Here an existing folder is an error, unlike for the outer one: the name was free a moment ago.
  if (mkdir(filesCopy.c_str(), 0700) != 0) return fileError("make the folder", filesCopy);
  for (const StoredFile& file : stored) {
    auto body = folder.OpenFile(file.id);
    // The collector removes a file's bytes once its row is gone: one no
    // item needs may vanish after the snapshot, and its row restores
    // harmlessly (the collector passes over it again).
    if (!body && !file.referenced) {
      ++done.missing;
      continue;
    }
    if (!body) return Fail("backup: the file " + file.id + " that an item needs is missing: " + body.error().Text());
    QZ_ASSIGN_OR_RETURN(uint64_t bytes, copyInto((*body)->Fd(), filesCopy + "/" + file.id));
    ++done.files;
    done.fileBytes += bytes;
  }
  {
    // The inner block closes the target database before the rename below gives it its final name.
    QZ_ASSIGN_OR_RETURN(Database target, openDatabase(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    sqlite3_backup* copy = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!copy) return sqliteError("cannot start", target.get());
    // -1 copies all remaining pages in one call, so any result other than SQLITE_DONE means the
    // copy is incomplete.
    int rc = sqlite3_backup_step(copy, -1);
    // Finishing comes before the check of rc, so that the backup object is released on failure
    // too.
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE) return sqliteError("cannot copy the database", target.get());
  }
  QZ_RETURN_IF_ERROR(exec(source.get(), "COMMIT"));
  // Last, so that a database in the folder is a whole backup.
  if (rename(partial.c_str(), done.database.c_str()) != 0) return fileError("name the backup", done.database);
  finished = true;
  return done;
}

}  // namespace

std::vector<flag::VerbFlag> BackupFlags() {
  // RunBackup has defaults for "key-file" and "files", which it derives from the database path; it
  // reads "db" and "to" without any.
  return {{"db", true, true}, {"to", true, true}, {"key-file", true, false}, {"files", true, false}};
}

int RunBackup(const flag::Flags& flags, VerbIo io) {
  std::string db = flags.Get("db");
  if (!db.starts_with(kSqlitePrefix)) {
    io.err << "qzd: backup copies an SQLite database (--db sqlite:PATH); back up PostgreSQL with pg_dump\n";
    return 1;
  }
  // The string_view's size leaves out the terminating null, so exactly the 7 characters of the
  // prefix go: "sqlite:/data/q.db" becomes "/data/q.db".
  std::string path = db.substr(std::string_view(kSqlitePrefix).size());
  auto done = backup(path, flags.Get("files", path + ".files"), flags.Get("to"));
  if (!done) {
    io.err << "qzd: " << done.error().Text() << "\n";
    return 1;
  }
  io.out << "backed up the database to " << done->database << " and " << done->files << " files ("
         << done->fileBytes << " bytes) to " << done->database << ".files\n"
         << "the key file " << flags.Get("key-file", path + ".key") << " is not in the backup: keep a copy of it apart\n";
  if (done->missing > 0) io.out << "left out " << done->missing << " files that no item needs, being removed\n";
  io.out.flush();
  return 0;
}

}  // namespace qz::qzd::admin
