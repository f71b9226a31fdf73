// The SQL engine interface (sql/connection.h) over the SQLite C API: one
// connection to a database file, its prepared statements, and the SQLite
// dialect.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "qz/error.h"
#include "qzd/store/sql/connection.h"
#include "qzd/store/sql/dialect.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qz::qzd::store::sqlite {

// Where SQLite's SQL differs from PostgreSQL's.
extern const sql::Dialect kDialect;

class SqliteStatement final : public sql::Statement {
 public:
  // `inUse` is the flag of a statement the connection keeps for reuse,
  // cleared when this is done with it; null for a statement of its own,
  // which this finalizes.
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, bool* inUse = nullptr) : db_(db), stmt_(stmt), inUse_(inUse) {}
  ~SqliteStatement() override;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  Result<bool> Step() override;
  int64_t Changes() const override { return changes_; }

 protected:
  void bindText(int index, std::string_view text) override;
  void bindInt(int index, int64_t value) override;
  void bindBlob(int index, std::string_view bytes) override;
  int columnCount() const override;
  std::string_view columnName(int index) const override;
  std::string textAt(int index) const override;
  Bytes blobAt(int index) const override;
  int64_t intAt(int index) const override;

 private:
  void noteBind(int rc);

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool* inUse_;
  int64_t changes_ = 0;
  // The first failed bind; reported by Step.
  std::string bindError_;
};

class SqliteConnection final : public sql::Connection {
 public:
  // Opens (creating if needed) the database file with foreign keys on, WAL
  // journal and a busy timeout.
  static Result<std::unique_ptr<SqliteConnection>> Open(const std::string& path, int busyTimeoutMs);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Each SQL text is compiled once per connection and kept: the same
  // statements run on every request, and compiling one costs more than
  // running it. A statement still in use when its text is asked for again
  // (a query run inside the loop over another's rows) gets a copy of its
  // own.
  Result<std::unique_ptr<sql::Statement>> Prepare(std::string_view sql) override;
  Status Exec(std::string_view sql) override;

  // Writes a consistent copy of the database to a new file at `path`
  // (0600), through SQLite's online backup, replacing any file there.
  Status CopyTo(const std::string& path);

 private:
  struct Kept {
    sqlite3_stmt* stmt;
    bool inUse;
  };

  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::unordered_map<std::string, Kept> kept_;
};

}  // namespace qz::qzd::store::sqlite
