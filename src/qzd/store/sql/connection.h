// What the store's SQL needs of a database engine: a connection that
// prepares statements, statements that bind parameters and step through
// rows, and rows read by column name. The store's operations (sql_tx.h) are
// written once against it; each engine implements it (sqlite/).
//
// Statements are written in SQL that SQLite and PostgreSQL read alike, with
// their parameters as "?" in order (an engine that numbers its parameters
// numbers them itself). Error texts name the failing operation and the
// engine's message, never a bound value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"

namespace qz::qzd::store::sql {

// Bytes to bind as a blob rather than as text.
struct AsBlob {
  std::string_view bytes;
};

// The current row of a query, read by the names of its columns. A name the
// query does not have reads as empty or 0 and is remembered: CheckColumns
// (and so One and All) report it instead of handing back a wrong record.
class Row {
 public:
  virtual ~Row() = default;

  std::string Text(std::string_view column) const;
  Bytes Blob(std::string_view column) const;
  int64_t Int(std::string_view column) const;
  // Unsigned values are kept as their two's-complement bit pattern.
  uint64_t Uint64(std::string_view column) const { return static_cast<uint64_t>(Int(column)); }
  uint32_t Uint32(std::string_view column) const { return static_cast<uint32_t>(Int(column)); }

  // Fails naming the first column that was read but is not in the query.
  Status CheckColumns() const;

 protected:
  virtual int columnCount() const = 0;
  virtual std::string_view columnName(int index) const = 0;
  virtual std::string textAt(int index) const = 0;
  virtual Bytes blobAt(int index) const = 0;
  virtual int64_t intAt(int index) const = 0;

 private:
  int indexOf(std::string_view column) const;

  mutable std::string missingColumn_;
};

class Statement : public Row {
 public:
  // Binds the parameters in order: the first value to the first "?".
  template <typename... Values>
  Statement& Bind(const Values&... values) {
    int index = 0;
    (bindValue(++index, values), ...);
    return *this;
  }

  // Binds one value to the parameter at `index` (from 1), for a statement
  // whose parameters are known only when it runs (copying any table).
  template <typename Value>
  Statement& BindAt(int index, const Value& value) {
    bindValue(index, value);
    return *this;
  }

  // Advances to the next row: true with a row, false when done. A failed
  // Bind is reported here.
  virtual Result<bool> Step() = 0;
  // Runs a statement that returns no rows.
  Status Run();
  // Runs an UPDATE or DELETE that must find a row: fails with `notFound`
  // when it changed none.
  Status RunOnExisting(std::string_view notFound);
  // How many rows the statement inserted, changed or deleted.
  virtual int64_t Changes() const = 0;

 protected:
  virtual void bindText(int index, std::string_view text) = 0;
  virtual void bindInt(int index, int64_t value) = 0;
  virtual void bindBlob(int index, std::string_view bytes) = 0;

 private:
  void bindValue(int index, std::string_view text) { bindText(index, text); }
  void bindValue(int index, const std::string& text) { bindText(index, text); }
  void bindValue(int index, const char* text) { bindText(index, text); }
  void bindValue(int index, AsBlob blob) { bindBlob(index, blob.bytes); }
  void bindValue(int index, int64_t value) { bindInt(index, value); }
  void bindValue(int index, int value) { bindInt(index, value); }
  void bindValue(int index, uint32_t value) { bindInt(index, value); }
  void bindValue(int index, uint64_t value) { bindInt(index, static_cast<int64_t>(value)); }
};

class Connection {
 public:
  virtual ~Connection() = default;

  virtual Result<std::unique_ptr<Statement>> Prepare(std::string_view sql) = 0;
  // Runs SQL without parameters, one or more statements: schema changes
  // and transaction control.
  virtual Status Exec(std::string_view sql) = 0;
};

// The query's first row as `read` maps it, or no value without a row.
template <typename T>
Result<std::optional<T>> One(Statement& query, T (*read)(const Row&)) {
  QZ_ASSIGN_OR_RETURN(bool row, query.Step());
  if (!row) return std::optional<T>();
  T value = read(query);
  QZ_RETURN_IF_ERROR(query.CheckColumns());
  return std::optional<T>(std::move(value));
}

// Every row of the query as `read` maps it, in the query's order.
template <typename T>
Result<std::vector<T>> All(Statement& query, T (*read)(const Row&)) {
  std::vector<T> out;
  while (true) {
    QZ_ASSIGN_OR_RETURN(bool row, query.Step());
    if (!row) break;
    out.push_back(read(query));
  }
  QZ_RETURN_IF_ERROR(query.CheckColumns());
  return out;
}

}  // namespace qz::qzd::store::sql
