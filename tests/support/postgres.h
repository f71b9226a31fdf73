// The private PostgreSQL cluster that CTest starts for the tests that need
// one (scripts/test-postgres, the fixture "postgres" in tests/CMakeLists.txt),
// and a database of their own in it for each test.
//
// A test that needs the cluster says so in its name: "Postgres" in its
// suite's name, or "postgres" as its parameter (see store_fixture.h). CTest
// then starts the cluster first and names its folder in QZ_TEST_POSTGRES.
// The integration tests that CTest runs a second time with qzd on
// PostgreSQL get QZ_TEST_QZD_POSTGRES instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"

namespace qz::testing {

// The cluster's folder when this run has one (from either variable).
std::optional<std::string> PostgresClusterFolder();

// Whether every qzd that the integration tests start uses PostgreSQL.
bool QzdOnPostgres();

// A fresh, empty database for one test, dropped (whoever is still
// connected) when the object goes. Without a cluster the test is failed
// when it was meant to have one, else it is skipped: check Ready() and
// return (GTEST_SKIP is called here).
class PostgresDatabase {
 public:
  PostgresDatabase();
  ~PostgresDatabase();
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;

  bool Ready() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }
  // The database as libpq's key=value pairs.
  std::string Address() const;
  // The same as a URI: postgresql://user@/name?host=socket-folder
  std::string URI() const;

  // Runs SQL that must succeed; the first column of the first row, if any.
  std::string Query(const std::string& sql) const;

 private:
  std::string host_;  // the folder of the cluster's socket
  std::string name_;
};

// A cluster of the test's own (scripts/test-postgres), for tests that stop
// and promote clusters: a primary whose every commit waits for its standby,
// or a streaming standby of such a primary. Stopped and removed when the
// object goes.
class PostgresCluster {
 public:
  // A primary.
  PostgresCluster();
  // A standby of `primary`, which from now on commits only once the
  // standby has the change.
  explicit PostgresCluster(const PostgresCluster& primary);
  ~PostgresCluster();
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Whether it started; else the test has failed already.
  bool Ready() const { return !host_.empty(); }
  // The folder of its socket: libpq's "host".
  const std::string& Host() const { return host_; }
  // Stops it at once, as a crash would.
  ::testing::AssertionResult Halt() const;
  // Makes the standby a primary.
  ::testing::AssertionResult Promote() const;

 private:
  ::testing::AssertionResult script(const std::vector<std::string>& args) const;

  TempDir dir_;
  std::string host_;
};

}  // namespace qz::testing
