// A thin RAII layer over the SQLite C API: one connection, prepared
// statements with bound parameters only, errors as values. Error texts name
// the failing operation and SQLite's message, never a bound value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qz::qzd::store {

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Parameters are numbered from 1, in the order of the "?" in the SQL.
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
  Statement& Bind(int index, uint32_t value) { return Bind(index, static_cast<int64_t>(value)); }
  // Unsigned 64-bit values are stored as their two's-complement bit pattern.
  Statement& Bind(int index, uint64_t value) { return Bind(index, static_cast<int64_t>(value)); }
  Statement& BindBlob(int index, std::string_view bytes);

  // Advances to the next row: true with a row, false when done.
  Result<bool> Step();
  // Runs a statement that returns no rows.
  Status Run();

  std::string Text(int column) const;
  Bytes Blob(int column) const;
  int64_t Int(int column) const;
  uint64_t Uint(int column) const { return static_cast<uint64_t>(Int(column)); }
  bool IsNull(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  // The first failed Bind; reported by Step and Run.
  std::string bindError_;
};

class Connection {
 public:
  // Opens (creating if needed) the database file with foreign keys on, WAL
  // journal and a busy timeout.
  static Result<std::unique_ptr<Connection>> Open(const std::string& path, int busyTimeoutMs);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Result<Statement> Prepare(std::string_view sql);
  // Runs SQL without parameters (schema, transaction control).
  Status Exec(const std::string& sql);
  int64_t LastInsertRowID() const;
  // Rows changed by the last statement.
  int Changes() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace qz::qzd::store
