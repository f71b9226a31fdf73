#include "qzd/store/postgres/postgres_store.h"

#include <chrono>
#include <random>
#include <thread>

#include "qzd/store/sql/migrate.h"
#include "qzd/store/sql/schema.h"
#include "qzd/store/sql/secrets.h"
#include "qzd/store/sql/transaction.h"

namespace qz::qzd::store::postgres {
namespace {

constexpr size_t kMaxIdleConnections = 16;

// How transactions of many threads and processes keep the rules that the
// store's users rely on (item and vault versions checked and raised, the
// conditional writes of ctx.Later, the one SRP key per session, each
// request remembered once against replays):
//
// Those rules were written for SQLite, where one writer at a time runs.
// Every transaction that may write runs SERIALIZABLE: PostgreSQL commits
// it only if the outcome is one that running the transactions one after
// another could have given, so every read-check-write a handler does holds
// as it did with one writer, and no handler needs a lock of its own. When
// the server cannot promise that, it aborts one of the transactions with a
// serialisation failure (SQLSTATE 40001), or with a deadlock (40P01) when
// row locks cross. Such a transaction is run again from the start, on a
// fresh snapshot, at most kMaxAttempts times in all, after a short random
// pause that grows with each attempt, so that the two that collided do not
// collide again; the work then sees what the other committed (a newer item
// version, a session key already stored) and decides anew. Work that is run
// again must do what it does outside the database only once (see
// store.h); the reply is only ever made from the attempt that committed.
//
// A transaction that only reads runs REPEATABLE READ, READ ONLY: it sees one
// committed state, like a reader of SQLite's write-ahead log, takes no lock
// a writer waits for, and is never aborted for a conflict.
constexpr int kMaxAttempts = 8;
constexpr char kBeginWrite[] = "BEGIN ISOLATION LEVEL SERIALIZABLE";
constexpr char kBeginRead[] = "BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY";

// Up to 2, 4, 8, ... 100 ms before the next attempt.
void pauseBeforeAttempt(int attempt) {
  thread_local std::minstd_rand random(std::random_device{}());
  int ceiling = std::min(100, 1 << attempt);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, ceiling)(random)));
}

std::string readText(const sql::Row& row) { return row.Text("server_encoding"); }

Status requireUtf8(PostgresConnection& connection) {
  QZ_ASSIGN_OR_RETURN(auto query, connection.Prepare("SHOW server_encoding"));
  QZ_ASSIGN_OR_RETURN(auto encoding, sql::One(*query, readText));
  if (encoding.value_or("") != "UTF8")
    return Fail("the PostgreSQL database must use the UTF8 encoding, not " + encoding.value_or("none"));
  return {};
}

}  // namespace

Result<std::unique_ptr<PostgresStore>> PostgresStore::Open(std::string address, const std::string& keyPath,
                                                           const SchemaUpgrade& upgrade) {
  std::unique_ptr<PostgresStore> store(new PostgresStore(std::move(address)));
  QZ_ASSIGN_OR_RETURN(auto connection, PostgresConnection::Open(store->address_));
  QZ_RETURN_IF_ERROR(requireUtf8(*connection));
  // The upgrade itself runs under the migration's advisory lock, so that of
  // several qzd started at once one upgrades and the others find it done.
  QZ_RETURN_IF_ERROR(
      sql::SchemaVersionBeforeUpgrade(*connection, kDialect, sql::SchemaMigrations(), upgrade.allowed));
  QZ_RETURN_IF_ERROR(sql::Migrate(*connection, kDialect, sql::SchemaMigrations()));
  // Under the migration's lock too: of several qzd started at once on a
  // database not sealed yet, one seals it and the others find it sealed.
  QZ_ASSIGN_OR_RETURN(sql::OpenedSecrets secrets, sql::OpenSecrets(*connection, kDialect.beginMigration, keyPath));
  store->secrets_ = std::move(secrets.key);
  store->release(std::move(connection));
  return store;
}

Result<std::unique_ptr<PostgresConnection>> PostgresStore::acquire(bool& fresh) {
  {
    std::lock_guard lock(mutex_);
    fresh = idle_.empty();
    if (!fresh) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  return PostgresConnection::Open(address_);
}

void PostgresStore::release(std::unique_ptr<PostgresConnection> connection) {
  if (!connection->Reusable()) return;
  std::lock_guard lock(mutex_);
  if (idle_.size() < kMaxIdleConnections) idle_.push_back(std::move(connection));
}

void PostgresStore::forgetIdle() {
  std::lock_guard lock(mutex_);
  idle_.clear();
}

Status PostgresStore::run(std::string_view begin, const std::function<Status(Tx&)>& work) {
  bool fresh = false;  // whether the connection was made for this run
  for (int attempt = 1;; ++attempt) {
    QZ_ASSIGN_OR_RETURN(auto connection, acquire(fresh));
    connection->ForgetConflicts();
    bool begun = false;
    sql::TransactionOutcome outcome = sql::RunTransaction(*connection, begin, *secrets_, [&](Tx& tx) {
      begun = true;
      return work(tx);
    });
    // An idle connection that the server dropped (it restarted, or an
    // administrator ended it) fails to begin; the others made before it
    // are likely gone too. Nothing ran: begin again on a new one.
    if (!begun && !fresh && !connection->Reusable()) {
      forgetIdle();
      --attempt;
      continue;
    }
    // The work may have wrapped the store's error in one of its own.
    bool conflict = !outcome.status && (outcome.status.error().Kind() == ErrorKind::kConflict ||
                                        connection->SawConflict());
    if (outcome.connectionReusable) release(std::move(connection));
    if (!conflict) return outcome.status;
    if (attempt == kMaxAttempts)
      return std::unexpected(Error("store: gave up after " + std::to_string(kMaxAttempts) +
                                       " transactions that conflicted with others: " +
                                       outcome.status.error().Message(),
                                   ErrorKind::kConflict));
    pauseBeforeAttempt(attempt);
  }
}

Status PostgresStore::Transact(const std::function<Status(Tx&)>& work) { return run(kBeginWrite, work); }

Status PostgresStore::Read(const std::function<Status(ReadTx&)>& work) {
  return run(kBeginRead, [&](Tx& tx) { return work(tx); });
}

Result<int> PostgresStore::SchemaVersion() {
  bool fresh = false;
  QZ_ASSIGN_OR_RETURN(auto connection, acquire(fresh));
  auto version = sql::CurrentSchemaVersion(*connection, kDialect);
  release(std::move(connection));
  return version;
}

}  // namespace qz::qzd::store::postgres
