// The embedded store: one SQLite file in WAL mode, shared by the server's
// worker threads (a small pool of connections) and by the admin verbs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "qzd/store/secrets_key.h"
#include "qzd/store/sqlite/space_reserve.h"
#include "qzd/store/sqlite/sqlite_connection.h"
#include "qzd/store/store.h"

namespace qz::qzd::store::sqlite {

class SqliteStore final : public Store {
 public:
  // Opens the file (creating it if needed), migrates its schema as
  // `upgrade` allows and opens its secrets with the key file at `keyPath`
  // (sql/secrets.h).
  static Result<std::unique_ptr<SqliteStore>> Open(const std::string& path, const std::string& keyPath,
                                                   const SchemaUpgrade& upgrade = {});

  // Each transaction begins IMMEDIATE: it takes the write lock at once, so
  // two requests never deadlock upgrading a read to a write; waiting
  // writers are held off by the busy timeout.
  Status Transact(const std::function<Status(Tx&)>& work) override;
  // A deferred transaction that only reads: in WAL mode it reads a
  // snapshot and takes no lock that a writer waits for.
  Status Read(const std::function<Status(ReadTx&)>& work) override;
  Result<int> SchemaVersion() override;
  // The reserve is PATH.reserve; see space_reserve.h.
  void KeepSpaceReserve(std::function<void(const std::string&)> note) override;
  uint64_t SpaceReserveReleases() const override { return reserveReleases_; }

 private:
  explicit SqliteStore(std::string path) : path_(std::move(path)) {}

  Result<std::unique_ptr<SqliteConnection>> acquire();
  Status run(std::string_view begin, const std::function<Status(Tx&)>& work);
  void release(std::unique_ptr<SqliteConnection> connection);

  std::string path_;
  std::optional<SecretsKey> secrets_;  // set once opened
  std::mutex mutex_;
  std::vector<std::unique_ptr<SqliteConnection>> idle_;
  std::unique_ptr<SpaceReserve> reserve_;  // a server's only
  std::function<void(const std::string&)> reserveNote_;
  std::atomic<uint64_t> reserveReleases_{0};
};

}  // namespace qz::qzd::store::sqlite
