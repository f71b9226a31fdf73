// The SQL engine interface (sql/connection.h) over libpq: one connection to
// a PostgreSQL server, its statements, and the PostgreSQL dialect.
//
// A connection is named by any of libpq's forms: a URI
// ("postgres://user@host/db", "postgresql://..."), multi-host ones
// included, or key=value pairs ("host=/run/postgresql dbname=qzd"). The
// address may hold a password, so no error text ever repeats it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qzd/store/sql/connection.h"
#include "qzd/store/sql/dialect.h"

struct pg_conn;
struct pg_result;

namespace qz::qzd::store::postgres {

// Where PostgreSQL's SQL differs from SQLite's.
extern const sql::Dialect kDialect;

// Whether a --db value names a PostgreSQL server: a URI of the scheme
// "postgres" or "postgresql", or key=value pairs that libpq reads.
bool IsConnectionString(std::string_view text);

struct ResultDeleter {
  void operator()(pg_result* result) const;
};
using ResultPtr = std::unique_ptr<pg_result, ResultDeleter>;

class PostgresConnection;

// A statement runs when first stepped: its "?" become $1, $2, ... and the
// whole result comes back at once; the rows are then stepped through.
class PostgresStatement final : public sql::Statement {
 public:
  PostgresStatement(PostgresConnection& connection, std::string sql)
      : connection_(connection), sql_(std::move(sql)) {}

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
  struct Parameter {
    unsigned int type = 0;  // the type's OID
    std::string value;      // text for integers, the bytes themselves otherwise
    bool binary = false;
  };
  Parameter& parameter(int index);

  PostgresConnection& connection_;
  std::string sql_;
  std::vector<Parameter> parameters_;
  ResultPtr result_;
  int row_ = -1;
  int64_t changes_ = 0;
};

class PostgresConnection final : public sql::Connection {
 public:
  // Connects, with a connection time-out unless the address names one.
  static Result<std::unique_ptr<PostgresConnection>> Open(const std::string& address);
  ~PostgresConnection() override;
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  Result<std::unique_ptr<sql::Statement>> Prepare(std::string_view sql) override;
  // A COMMIT that the server answers with a rollback (the transaction had
  // failed) fails too.
  Status Exec(std::string_view sql) override;

  // Whether the connection can serve another transaction: still connected
  // (as far as its last failure showed) and outside any transaction.
  bool Reusable() const;
  // Whether a statement failed for a conflict with a concurrent
  // transaction since the last ForgetConflicts: such a failure aborts the
  // whole transaction, whatever its work made of the error.
  bool SawConflict() const { return sawConflict_; }
  void ForgetConflicts() { sawConflict_ = false; }

  // Runs one statement with its parameters in libpq's form; the result, or
  // the error that names `what`.
  Result<ResultPtr> Run(std::string_view what, const std::string& sql, int count, const unsigned int* types,
                        const char* const* values, const int* lengths, const int* formats);

 private:
  explicit PostgresConnection(pg_conn* conn) : conn_(conn) {}
  std::unexpected<Error> failure(std::string_view what, const pg_result* result);

  pg_conn* conn_;
  bool sawConflict_ = false;
  bool lost_ = false;  // a failure showed the server gone

};

// The SQL with each "?" outside quotes and comments numbered $1, $2, ...
std::string NumberPlaceholders(std::string_view sql);

}  // namespace qz::qzd::store::postgres
