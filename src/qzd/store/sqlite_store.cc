/*
 * Runs units of work in write transactions on pooled SQLite connections. Transact takes a
 * connection with acquire, begins, passes a SqliteTx to the caller's work, commits or rolls back,
 * and gives the connection back with release. The mutex covers just the idle list, so work runs
 * outside it.
 */
#include "qzd/store/sqlite_store.h"

#include <exception>

#include "qzd/store/sqlite_schema.h"
#include "qzd/store/sqlite_tx.h"

namespace qz::qzd::store {
namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr size_t kMaxIdleConnections = 16;

}  // namespace

Result<std::unique_ptr<SqliteStore>> SqliteStore::Open(const std::string& path) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(path));
  QZ_ASSIGN_OR_RETURN(auto connection, Connection::Open(path, kBusyTimeoutMs));
  QZ_RETURN_IF_ERROR(Migrate(*connection, SqliteMigrations()));
  store->release(std::move(connection));
  return store;
}

Result<std::unique_ptr<Connection>> SqliteStore::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  // Opened outside the lock, so a slow open does not hold up other threads.
  return Connection::Open(path_, kBusyTimeoutMs);
}

void SqliteStore::release(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(mutex_);
  // A connection over the limit is closed when the parameter is destroyed.
  if (idle_.size() < kMaxIdleConnections) idle_.push_back(std::move(connection));
}

Status SqliteStore::Transact(const std::function<Status(Tx&)>& work) {
  QZ_ASSIGN_OR_RETURN(auto connection, acquire());
  QZ_RETURN_IF_ERROR(connection->Exec("BEGIN IMMEDIATE"));
  Status status;
  try {
    SqliteTx tx(*connection);
    status = work(tx);
  } catch (const std::exception& e) {
    // An exception becomes a failed status, so it takes the rollback path below instead of leaving
    // the transaction open.
    status = Fail(std::string("store: unexpected failure: ") + e.what());
  } catch (...) {
    status = Fail("store: unexpected failure");
  }
  if (status) status = connection->Exec("COMMIT");
  if (!status) {
    // A connection whose rollback fails is in an unknown state: drop it.
    if (!connection->Exec("ROLLBACK")) return status;
  }
  release(std::move(connection));
  return status;
}

Result<int> SqliteStore::SchemaVersion() {
  QZ_ASSIGN_OR_RETURN(auto connection, acquire());
  auto version = CurrentSchemaVersion(*connection);
  release(std::move(connection));
  return version;
}

}  // namespace qz::qzd::store
