/*
 * Gives tests databases and clusters of PostgreSQL. PostgresDatabase joins the cluster whose
 * folder an environment variable names, while PostgresCluster starts its own through a script;
 * both take the socket folder from the cluster's address file. Each statement opens and closes its
 * own connection, so no session state passes from one Query() to the next. Failures go into the
 * running test's record and leave the member behind Ready() empty.
 */
#include "support/postgres.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "qz/url/escape.h"

namespace qz::testing {
namespace {

// A variable set to the empty string counts as unset.
const char* environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The value of "host='...'" in the address the cluster's script wrote.
std::string hostOf(const std::string& address) {
  const std::string key = "host='";
  size_t start = address.find(key);
  if (start == std::string::npos) return "";
  // With "host='/tmp/c' user=postgres" the value starts at 6 and the closing quote is at 12, which
  // gives the six characters "/tmp/c". A missing closing quote gives an empty result, as a missing
  // key does.
  start += key.size();
  size_t end = address.find('\'', start);
  return end == std::string::npos ? "" : address.substr(start, end - start);
}

std::string keyValueAddress(const std::string& host, const std::string& database) {
  return "host='" + host + "' user=postgres dbname=" + database;
}

// Runs SQL on a database of the cluster; the first value of the first row.
std::string run(const std::string& address, const std::string& sql) {
  PGconn* conn = PQconnectdb(address.c_str());
  std::string value;
  if (PQstatus(conn) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot reach the test cluster: " << PQerrorMessage(conn);
  } else {
    // Without a processor of our own, libpq prints notices on the test's standard error.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    PGresult* result = PQexec(conn, sql.c_str());
    ExecStatusType status = PQresultStatus(result);
    // A command without rows, such as CREATE DATABASE, succeeds with PGRES_COMMAND_OK and leaves
    // the value empty; an SQL NULL reads as empty too.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
    else if (PQntuples(result) > 0 && PQnfields(result) > 0)
      value = PQgetvalue(result, 0, 0);
    PQclear(result);
  }
  // A failed connection still has an object to free.
  PQfinish(conn);
  return value;
}

// GTEST_SKIP returns a void expression, which a constructor cannot do, hence this function. It
// ends only itself: the caller must return too.
void skipWithoutCluster() {
  GTEST_SKIP() << "no PostgreSQL cluster: run this test through ctest, which starts one";
}

}  // namespace

std::optional<std::string> PostgresClusterFolder() {
  for (const char* name : {"QZ_TEST_POSTGRES", "QZ_TEST_QZD_POSTGRES"})
    if (const char* folder = environment(name)) return std::string(folder);
  return std::nullopt;
}

bool QzdOnPostgres() { return environment("QZ_TEST_QZD_POSTGRES") != nullptr; }

PostgresDatabase::PostgresDatabase() {
  std::optional<std::string> folder = PostgresClusterFolder();
  if (!folder) {
    skipWithoutCluster();
    return;
  }
  std::ifstream file(*folder + "/address");
  std::stringstream address;
  address << file.rdbuf();
  host_ = hostOf(address.str());
  if (host_.empty()) {
    ADD_FAILURE() << "the test cluster wrote no address in " << *folder;
    return;
  }
  // The process id separates tests running at once on the shared cluster, the counter the
  // databases of one process. The name needs no quoting in SQL or in the address.
  static std::atomic<int> made{0};
  std::random_device random;
  std::string name = "qz_test_" + std::to_string(getpid()) + "_" + std::to_string(made++) + "_" +
                     std::to_string(random() % 1000000);
  run(keyValueAddress(host_, "postgres"), "CREATE DATABASE " + name);
  // run() returns no error flag, so the test's record tells whether the database was made.
  if (!::testing::Test::HasFailure()) name_ = name;
}

PostgresDatabase::~PostgresDatabase() {
  // A session cannot drop the database it is connected to, so this one uses "postgres".
  if (Ready()) run(keyValueAddress(host_, "postgres"), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

std::string PostgresDatabase::Address() const { return keyValueAddress(host_, name_); }

std::string PostgresDatabase::URI() const {
  return "postgresql://postgres@/" + name_ + "?host=" + url::PathEscape(host_);
}

std::string PostgresDatabase::Query(const std::string& sql) const { return run(Address(), sql); }

PostgresCluster::PostgresCluster() {
  if (script({"start", dir_.path() + "/cluster", "--replicated"}))
    host_ = hostOf(ReadFile(dir_.path() + "/cluster/address"));
}

// To the language this is the copy constructor: copying a cluster starts a standby of it.
PostgresCluster::PostgresCluster(const PostgresCluster& primary) {
  if (!primary.Ready()) return;
  if (script({"standby", dir_.path() + "/cluster", primary.dir_.path() + "/cluster"}))
    host_ = hostOf(ReadFile(dir_.path() + "/cluster/address"));
}

// This runs before dir_ is destroyed, so the script still finds the folder.
PostgresCluster::~PostgresCluster() { script({"stop", dir_.path() + "/cluster"}); }

::testing::AssertionResult PostgresCluster::Halt() const { return script({"halt", dir_.path() + "/cluster"}); }

::testing::AssertionResult PostgresCluster::Promote() const { return script({"promote", dir_.path() + "/cluster"}); }

::testing::AssertionResult PostgresCluster::script(const std::vector<std::string>& args) const {
  std::vector<std::string> words{std::string(QZ_SOURCE_DIR) + "/scripts/test-postgres"};
  words.insert(words.end(), args.begin(), args.end());
  RunOptions options;
  options.timeoutSeconds = 120;
  RunResult r = Run("/bin/bash", words, options);
  if (r.status == 0) return ::testing::AssertionSuccess();
  // Recorded as well as returned, because the constructors and the destructor drop the message.
  ADD_FAILURE() << "scripts/test-postgres " << args[0] << " failed (" << r.status << "): " << r.err;
  return ::testing::AssertionFailure() << "scripts/test-postgres " << args[0] << ": " << r.err;
}

}  // namespace qz::testing
