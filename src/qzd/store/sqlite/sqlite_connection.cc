#include "qzd/store/sqlite/sqlite_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qz::qzd::store::sqlite {
namespace {

// Enough for every statement the store writes; SQL built with a varying
// text beyond that is compiled each time.
constexpr size_t kMaxKeptStatements = 512;

std::unexpected<Error> sqliteError(sqlite3* db, std::string_view what) {
  std::string message = "sqlite: " + std::string(what);
  if (!db) return Fail(message);
  message += ": " + std::string(sqlite3_errmsg(db));
  // A full disk shows as SQLITE_FULL, or as a failed write of the file or
  // its log whose system error says so.
  int code = sqlite3_errcode(db) & 0xFF, systemError = sqlite3_system_errno(db);
  if (code == SQLITE_FULL || (code == SQLITE_IOERR && (systemError == ENOSPC || systemError == EDQUOT)))
    return std::unexpected(Error(std::move(message), ErrorKind::kNoSpace));
  return Fail(message);
}

}  // namespace

const sql::Dialect kDialect{
    .autoKey = "INTEGER PRIMARY KEY AUTOINCREMENT",
    .blob = "BLOB",
    .storedOrder = "rowid",
    // EXCLUSIVE: a second process starting at the same time waits, then
    // finds the schema already in place.
    .beginMigration = "BEGIN EXCLUSIVE",
    .countTables = "SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name = ?",
};

SqliteStatement::~SqliteStatement() {
  if (!inUse_) {
    sqlite3_finalize(stmt_);
    return;
  }
  // Kept for the next use: no row, no bound value (a secret, say) left in it.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  *inUse_ = false;
}

void SqliteStatement::noteBind(int rc) {
  if (rc != SQLITE_OK && bindError_.empty()) bindError_ = sqlite3_errmsg(db_);
}

void SqliteStatement::bindText(int index, std::string_view text) {
  noteBind(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

void SqliteStatement::bindInt(int index, int64_t value) { noteBind(sqlite3_bind_int64(stmt_, index, value)); }

void SqliteStatement::bindBlob(int index, std::string_view bytes) {
  noteBind(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
}

Result<bool> SqliteStatement::Step() {
  if (!bindError_.empty()) return Fail("sqlite: bind: " + bindError_);
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) return sqliteError(db_, "step");
  changes_ = sqlite3_changes(db_);
  return false;
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string_view SqliteStatement::columnName(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? std::string_view(name) : std::string_view();
}

std::string SqliteStatement::textAt(int index) const {
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
}

Bytes SqliteStatement::blobAt(int index) const {
  const void* data = sqlite3_column_blob(stmt_, index);
  if (!data) return {};
  return Bytes(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
}

int64_t SqliteStatement::intAt(int index) const { return sqlite3_column_int64(stmt_, index); }

Result<std::unique_ptr<SqliteConnection>> SqliteConnection::Open(const std::string& path, int busyTimeoutMs) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    auto error = sqliteError(db, "open " + path);
    sqlite3_close(db);
    return error;
  }
  std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busyTimeoutMs);
  QZ_RETURN_IF_ERROR(connection->Exec("PRAGMA foreign_keys = ON"));
  QZ_RETURN_IF_ERROR(connection->Exec("PRAGMA journal_mode = WAL"));
  QZ_RETURN_IF_ERROR(connection->Exec("PRAGMA synchronous = NORMAL"));
  // Deleted and overwritten rows are zeroed, so that no secret stored in
  // the clear before secrets were sealed lingers in a free page.
  QZ_RETURN_IF_ERROR(connection->Exec("PRAGMA secure_delete = ON"));
  return connection;
}

SqliteConnection::~SqliteConnection() {
  for (auto& [sql, kept] : kept_) sqlite3_finalize(kept.stmt);
  sqlite3_close_v2(db_);
}

Result<std::unique_ptr<sql::Statement>> SqliteConnection::Prepare(std::string_view sql) {
  auto found = kept_.find(std::string(sql));
  if (found != kept_.end() && !found->second.inUse) {
    found->second.inUse = true;
    return std::unique_ptr<sql::Statement>(new SqliteStatement(db_, found->second.stmt, &found->second.inUse));
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    return sqliteError(db_, "prepare");
  if (found != kept_.end() || kept_.size() >= kMaxKeptStatements)
    return std::unique_ptr<sql::Statement>(new SqliteStatement(db_, stmt));
  Kept& kept = kept_.emplace(std::string(sql), Kept{stmt, true}).first->second;
  return std::unique_ptr<sql::Statement>(new SqliteStatement(db_, stmt, &kept.inUse));
}

Status SqliteConnection::Exec(std::string_view sql) {
  // One statement (BEGIN, COMMIT: twice a request) runs as a kept one.
  if (sql.find(';') == std::string_view::npos) {
    QZ_ASSIGN_OR_RETURN(auto statement, Prepare(sql));
    while (true) {
      QZ_ASSIGN_OR_RETURN(bool row, statement->Step());
      if (!row) return {};
    }
  }
  // sqlite3_exec reads a NUL-terminated text.
  std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string reason = message ? message : "unknown error";
    sqlite3_free(message);
    return Fail("sqlite: exec: " + reason);
  }
  return {};
}

Status SqliteConnection::CopyTo(const std::string& path) {
  // Made under another name first, so that a copy by the final name is whole.
  const std::string partial = path + ".partial";
  ::unlink(partial.c_str());
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("sqlite: cannot create " + partial);
  ::close(fd);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(partial.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> target(raw, sqlite3_close);
  if (rc == SQLITE_OK) {
    sqlite3_backup* copy = sqlite3_backup_init(raw, "main", db_, "main");
    rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(raw);
    if (copy && sqlite3_backup_finish(copy) != SQLITE_OK && rc == SQLITE_DONE) rc = sqlite3_errcode(raw);
  }
  std::string reason = raw ? sqlite3_errmsg(raw) : "out of memory";
  target.reset();
  if (rc != SQLITE_DONE || std::rename(partial.c_str(), path.c_str()) != 0) {
    ::unlink(partial.c_str());
    return Fail("sqlite: cannot copy the database to " + path + ": " + reason);
  }
  return {};
}

}  // namespace qz::qzd::store::sqlite
