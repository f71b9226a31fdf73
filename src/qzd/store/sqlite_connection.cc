/*
 * Wraps SQLite's C handles so that destructors release them and errors come back as values.
 * Connection::Open configures a handle, Prepare compiles SQL into a Statement, and the caller
 * binds parameters, then steps and reads the columns of the current row. A failed bind is held
 * back until Step, which lets binds be chained without a check on each.
 */
#include "qzd/store/sqlite_connection.h"

#include <sqlite3.h>

namespace qz::qzd::store {
namespace {

std::unexpected<Error> SqliteError(sqlite3* db, std::string_view what) {
  std::string message = "sqlite: " + std::string(what);
  if (db) message += ": " + std::string(sqlite3_errmsg(db));
  return Fail(message);
}

}  // namespace

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), bindError_(std::move(other.bindError_)) {
  // Leaves one owner of the handle, so it is finalized once; db_ is borrowed from the Connection.
  other.stmt_ = nullptr;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before Step.
  int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  // The message is copied now because a later SQLite call on the connection may overwrite it.
  if (rc != SQLITE_OK && bindError_.empty()) bindError_ = sqlite3_errmsg(db_);
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK && bindError_.empty()) bindError_ = sqlite3_errmsg(db_);
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  int rc = sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK && bindError_.empty()) bindError_ = sqlite3_errmsg(db_);
  return *this;
}

Result<bool> Statement::Step() {
  if (!bindError_.empty()) return Fail("sqlite: bind: " + bindError_);
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return SqliteError(db_, "step");
}

Status Statement::Run() {
  QZ_ASSIGN_OR_RETURN(bool row, Step());
  (void)row;
  return {};
}

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  // The length is read after sqlite3_column_text, which may convert the value and so change its
  // byte count.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

Bytes Statement::Blob(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  if (!data) return {};
  return Bytes(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Result<std::unique_ptr<Connection>> Connection::Open(const std::string& path, int busyTimeoutMs) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    auto error = SqliteError(db, "open " + path);
    // A failed open usually still yields a handle to close; the error is built first because its
    // text belongs to that handle.
    sqlite3_close(db);
    return error;
  }
  std::unique_ptr<Connection> connection(new Connection(db));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, busyTimeoutMs);
  // SQLite keeps this setting per connection and normally leaves it off, and the schema's ON
  // DELETE CASCADE depends on it.
  QZ_RETURN_IF_ERROR(connection->Exec("PRAGMA foreign_keys = ON"));
  QZ_RETURN_IF_ERROR(connection->Exec("PRAGMA journal_mode = WAL"));
  QZ_RETURN_IF_ERROR(connection->Exec("PRAGMA synchronous = NORMAL"));
  return connection;
}

// Unlike sqlite3_close, this variant waits for statements not yet finalized instead of failing.
Connection::~Connection() { sqlite3_close_v2(db_); }

Result<Statement> Connection::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    return SqliteError(db_, "prepare");
  return Statement(db_, stmt);
}

Status Connection::Exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown error";
    sqlite3_free(message);
    return Fail("sqlite: exec: " + text);
  }
  return {};
}

int64_t Connection::LastInsertRowID() const { return sqlite3_last_insert_rowid(db_); }

// Rows deleted by a cascade are not counted.
int Connection::Changes() const { return sqlite3_changes(db_); }

}  // namespace qz::qzd::store
