// The engines of qzd's store, for tests that run on each: one parameterised
// fixture, instantiated once per suite with QZ_ON_EVERY_ENGINE(Suite), runs
// every TEST_P of the suite on a fresh SQLite file and on a fresh database of
// the test cluster (support/postgres.h). A TEST_F of such a fixture runs on
// SQLite alone.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/postgres.h"
#include "support/process.h"

namespace qz::testing {

enum class Engine { kSqlite, kPostgres };

inline void PrintTo(Engine engine, std::ostream* out) { *out << (engine == Engine::kSqlite ? "SQLite" : "PostgreSQL"); }

// The parameter's name in test names: "sqlite" or "postgres" (which is
// what makes CTest start the cluster first).
inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kSqlite ? "sqlite" : "postgres";
}

// The engine a test of a parameterised fixture runs on: SQLite for a TEST_F.
template <typename Fixture>
Engine EngineOf(const Fixture& fixture) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return test && test->value_param() ? fixture.GetParam() : Engine::kSqlite;
}

// A fresh, empty place for a store: a temporary folder, which holds the
// SQLite file or (with PostgreSQL) anything else the test keeps, and the
// database on PostgreSQL. Without a cluster a PostgreSQL test is skipped:
// check Ready().
class StoreLocation {
 public:
  explicit StoreLocation(Engine engine) {
    if (engine == Engine::kPostgres) database_.emplace();
  }
  bool Ready() const { return !database_ || database_->Ready(); }
  // The --db value.
  std::string Address() const { return database_ ? database_->Address() : "sqlite:" + dir_.path() + "/qzd.sqlite"; }
  // The --key-file value: on SQLite, where qzd looks without one.
  std::string KeyFile() const { return dir_.path() + "/qzd.sqlite.key"; }
  const std::string& Folder() const { return dir_.path(); }
  // The PostgreSQL database; none on SQLite.
  const PostgresDatabase* Database() const { return database_ ? &*database_ : nullptr; }

 private:
  TempDir dir_;
  std::optional<PostgresDatabase> database_;
};

}  // namespace qz::testing

#define QZ_ON_EVERY_ENGINE(Suite)                                                                 \
  INSTANTIATE_TEST_SUITE_P(, Suite,                                                               \
                           ::testing::Values(::qz::testing::Engine::kSqlite, ::qz::testing::Engine::kPostgres), \
                           ::qz::testing::EngineName)
