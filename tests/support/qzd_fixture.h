// A real qzd for tests: "qzd serve" on 127.0.0.1 with a free port and a
// fresh SQLite file in its own temporary folder (or a fresh database of the
// test cluster, support/postgres.h), with one account provisioned through
// the admin verb before the server starts.
//
//   class MyTest : public qz::testing::QzdFixture {};
//   TEST_F(MyTest, SignsIn) {
//     // qzd().URL(), qzd().Owner().email, .password, .secretKey, ...
//     auto r = qzd().Admin({"mfa", "totp", "--email", qzd().Owner().email});
//   }
//
// Or, for other settings, a QzdServer of your own:
//
//   qz::testing::QzdOptions options;
//   options.serveArgs = {"--session-idle", "60"};
//   qz::testing::QzdServer server(options);
//   ASSERT_TRUE(server.Start());
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/postgres.h"
#include "support/process.h"

namespace qz::testing {

class QzdServer;

struct QzdOptions {
  // The provisioned owner. The iteration count is low so that tests stay
  // fast; the server's default for new accounts is far higher.
  std::string email = "owner@example.com";
  std::string name = "Olive Owner";
  std::string password = "correct horse battery staple";
  uint32_t iterations = 1000;
  // Extra flags for "qzd serve" (--update-version, --session-idle, ...).
  std::vector<std::string> serveArgs;
  // Serve HTTPS with this certificate and key (PEM files); plain HTTP when
  // empty.
  std::string tlsCert;
  std::string tlsKey;
  // A fresh PostgreSQL database instead of an SQLite file: by default when
  // CTest runs the test a second time with qzd on PostgreSQL.
  bool postgres = QzdOnPostgres();
  // Or this PostgreSQL address (libpq's forms), for a cluster of the test's
  // own.
  std::string database;
  // Serve the store of this (started) server, with its files and its
  // owner, instead of a fresh one: a second qzd behind the same database.
  const QzdServer* shareWith = nullptr;
};

// What a provisioned user signs in with. The secret key is in its display
// form (A3-...).
struct QzdUser {
  std::string email;
  std::string password;
  std::string secretKey;
  std::string userUUID;
  std::string accountUUID;
};

class QzdServer {
 public:
  explicit QzdServer(QzdOptions options = {});
  ~QzdServer();
  QzdServer(const QzdServer&) = delete;
  QzdServer& operator=(const QzdServer&) = delete;

  // Provisions the owner, starts the server and waits for its base URL.
  ::testing::AssertionResult Start();

  // The base URL, e.g. "http://127.0.0.1:41234" (no trailing slash).
  const std::string& URL() const { return url_; }
  const QzdUser& Owner() const { return options_.shareWith ? options_.shareWith->Owner() : owner_; }
  // The SQLite file (on PostgreSQL, where it would be: the files folder and
  // the key file are its path followed by ".files" and ".key" either way)
  // and the --db value.
  std::string DbPath() const;
  std::string DbAddress() const;
  // The server's own temporary folder (removed with the server).
  const std::string& Dir() const { return dir_.path(); }

  // Runs an admin verb on this server's database: `args` are the verb's
  // words and flags; "--db" is added. `input` goes to standard input.
  RunResult Admin(std::vector<std::string> args, const std::string& input = "") const;
  // Adds a user to the owner's account ("qzd user add").
  ::testing::AssertionResult AddUser(const std::string& email, const std::string& password, QzdUser* user,
                                     bool admin = false) const;

  // Stops the server with the signal; returns its exit status.
  int Stop(int signal = SIGTERM);
  // Serves the same store again, on the same address, after Stop.
  ::testing::AssertionResult Restart();
  // Everything the server logged so far.
  std::string Stderr() const;
  bool Running() const { return process_ != nullptr && !stopped_; }

 private:
  ::testing::AssertionResult provision();
  // Starts "qzd serve" listening on the address.
  ::testing::AssertionResult serve(const std::string& address);

  // --db, and on PostgreSQL --key-file.
  std::vector<std::string> storeArgs() const;

  QzdOptions options_;
  TempDir dir_;
  std::unique_ptr<PostgresDatabase> database_;
  QzdUser owner_;
  std::string url_;
  std::unique_ptr<BackgroundProcess> process_;
  bool stopped_ = false;
  int status_ = -1;
};

// Parses the four lines "account create" and "user add" print.
::testing::AssertionResult ParseProvisioned(const std::string& out, QzdUser* user);

// A test fixture with one started server (default options; override
// Options() for others).
class QzdFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  virtual QzdOptions Options() const { return {}; }
  QzdServer& qzd() { return *server_; }

 private:
  std::unique_ptr<QzdServer> server_;
};

}  // namespace qz::testing
