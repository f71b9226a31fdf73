#include "qzd/store/sqlite/sqlite_store.h"

#include "qzd/store/sql/migrate.h"
#include "qzd/store/sql/schema.h"
#include "qzd/store/sql/secrets.h"
#include "qzd/store/sql/transaction.h"
#include "qzd/store/sqlite/private_file.h"

namespace qz::qzd::store::sqlite {
namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr size_t kMaxIdleConnections = 16;
constexpr char kBeginWrite[] = "BEGIN IMMEDIATE";

}  // namespace

Result<std::unique_ptr<SqliteStore>> SqliteStore::Open(const std::string& path, const std::string& keyPath,
                                                       const SchemaUpgrade& upgrade) {
  QZ_RETURN_IF_ERROR(MakeDatabaseFilePrivate(path));
  std::unique_ptr<SqliteStore> store(new SqliteStore(path));
  QZ_ASSIGN_OR_RETURN(auto connection, SqliteConnection::Open(path, kBusyTimeoutMs));
  const auto& migrations = sql::SchemaMigrations();
  QZ_ASSIGN_OR_RETURN(int before,
                      sql::SchemaVersionBeforeUpgrade(*connection, kDialect, migrations, upgrade.allowed));
  if (before > 0 && before < migrations.back().version) {
    // A failed or faulty upgrade must not cost the data: the copy is the
    // database as it was, whole, to go back to with the qzd before.
    std::string copy = path + ".before-" + std::to_string(before);
    QZ_RETURN_IF_ERROR(connection->CopyTo(copy));
    if (upgrade.note)
      upgrade.note("kept a copy of the database at schema version " + std::to_string(before) + " in " + copy +
                   " before upgrading it to version " + std::to_string(migrations.back().version));
  }
  QZ_RETURN_IF_ERROR(sql::Migrate(*connection, kDialect, migrations));
  QZ_ASSIGN_OR_RETURN(sql::OpenedSecrets secrets, sql::OpenSecrets(*connection, kBeginWrite, keyPath));
  store->secrets_ = std::move(secrets.key);
  // Secrets sealed just now are still in the clear in the pages of the
  // database file that the log replaces: copy the log over them.
  if (secrets.sealedNow) QZ_RETURN_IF_ERROR(connection->Exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  store->release(std::move(connection));
  return store;
}

Result<std::unique_ptr<SqliteConnection>> SqliteStore::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
  }
  return SqliteConnection::Open(path_, kBusyTimeoutMs);
}

void SqliteStore::release(std::unique_ptr<SqliteConnection> connection) {
  std::lock_guard lock(mutex_);
  if (idle_.size() < kMaxIdleConnections) idle_.push_back(std::move(connection));
}

Status SqliteStore::run(std::string_view begin, const std::function<Status(Tx&)>& work) {
  QZ_ASSIGN_OR_RETURN(auto connection, acquire());
  sql::TransactionOutcome outcome = sql::RunTransaction(*connection, begin, *secrets_, work);
  if (outcome.connectionReusable) release(std::move(connection));
  return outcome.status;
}

void SqliteStore::KeepSpaceReserve(std::function<void(const std::string&)> note) {
  reserveNote_ = std::move(note);
  reserve_ = std::make_unique<SpaceReserve>(path_);
  // One left by an earlier run is taken anew: its room counts as free.
  reserve_->Release();
  if (!reserve_->Remake())
    reserveNote_("the disk of the database has no room for its space reserve (" + reserve_->Path() +
                 "); it is made once there is");
}

Status SqliteStore::Transact(const std::function<Status(Tx&)>& work) {
  if (!reserve_) return run(kBeginWrite, work);
  if (!reserve_->Held() && reserve_->Remake())
    reserveNote_("the disk of the database has room again: made its space reserve " + reserve_->Path());
  Status status = run(kBeginWrite, work);
  // The write runs again in the room the reserve gives back, where the small
  // writes that keep the server usable fit. Uploads, the large writes, are
  // refused before they could take that room (see SpooledBodies).
  if (!status && status.error().Kind() == ErrorKind::kNoSpace && reserve_->Release()) {
    ++reserveReleases_;
    reserveNote_("the disk of the database is full (" + status.error().Message() + "): gave back its space reserve " +
                 reserve_->Path() + " to the writes that keep the server usable; it is made again once there is room");
    status = run(kBeginWrite, work);
  }
  return status;
}

Status SqliteStore::Read(const std::function<Status(ReadTx&)>& work) {
  return run("BEGIN", [&](Tx& tx) { return work(tx); });
}

Result<int> SqliteStore::SchemaVersion() {
  QZ_ASSIGN_OR_RETURN(auto connection, acquire());
  auto version = sql::CurrentSchemaVersion(*connection, kDialect);
  release(std::move(connection));
  return version;
}

}  // namespace qz::qzd::store::sqlite
