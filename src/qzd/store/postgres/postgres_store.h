// The store on a PostgreSQL server, shared by any number of qzd processes:
// each keeps a small pool of connections for its worker threads and admin
// verbs. Transactions of different processes and threads really run at
// once; see postgres_store.cc for how they keep the store's rules.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qzd/store/postgres/postgres_connection.h"
#include "qzd/store/secrets_key.h"
#include "qzd/store/store.h"

namespace qz::qzd::store::postgres {

class PostgresStore final : public Store {
 public:
  // Connects to the server that `address` names (any libpq form) and
  // migrates the schema and opens the secrets with the key file at
  // `keyPath` (sql/secrets.h), one process at a time. The database must use
  // the UTF8 encoding.
  static Result<std::unique_ptr<PostgresStore>> Open(std::string address, const std::string& keyPath,
                                                     const SchemaUpgrade& upgrade = {});

  Status Transact(const std::function<Status(Tx&)>& work) override;
  Status Read(const std::function<Status(ReadTx&)>& work) override;
  Result<int> SchemaVersion() override;

 private:
  explicit PostgresStore(std::string address) : address_(std::move(address)) {}

  // An idle connection, or a new one (`fresh`).
  Result<std::unique_ptr<PostgresConnection>> acquire(bool& fresh);
  void release(std::unique_ptr<PostgresConnection> connection);
  void forgetIdle();
  Status run(std::string_view begin, const std::function<Status(Tx&)>& work);

  std::string address_;  // may hold a password: never shown
  std::optional<SecretsKey> secrets_;  // set once opened
  std::mutex mutex_;
  std::vector<std::unique_ptr<PostgresConnection>> idle_;
};

}  // namespace qz::qzd::store::postgres
