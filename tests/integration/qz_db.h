// The running qzd's database, opened beside the server (its SQLite file, or
// its PostgreSQL database): for a test that must put the store in a state
// no request can make.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "support/qzd_fixture.h"

namespace qz::testing {

class QzDb {
 public:
  explicit QzDb(const QzdServer& server) {
    if (server.DbAddress().starts_with("sqlite:")) {
      EXPECT_EQ(sqlite3_open(server.DbPath().c_str(), &db_), SQLITE_OK);
      sqlite3_busy_timeout(db_, 5000);
    } else {
      pg_ = PQconnectdb(server.DbAddress().c_str());
      EXPECT_EQ(PQstatus(pg_), CONNECTION_OK) << PQerrorMessage(pg_);
    }
  }
  ~QzDb() {
    sqlite3_close(db_);
    PQfinish(pg_);
  }
  QzDb(const QzDb&) = delete;
  QzDb& operator=(const QzDb&) = delete;

  // Runs statements that must succeed and change at least one row.
  void Exec(const std::string& sql) {
    if (pg_) {
      PGresult* result = PQexec(pg_, sql.c_str());
      EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result) << sql;
      EXPECT_GT(std::atoi(PQcmdTuples(result)), 0) << sql;
      PQclear(result);
      return;
    }
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    sqlite3_free(error);
    EXPECT_GT(sqlite3_changes(db_), 0) << sql;
  }
  // The first column of the first row of the query, as a number.
  int64_t Count(const std::string& sql) {
    int64_t n = -1;
    if (pg_) {
      PGresult* result = PQexec(pg_, sql.c_str());
      if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) n = std::stoll(PQgetvalue(result, 0, 0));
      PQclear(result);
      return n;
    }
    sqlite3_exec(
        db_, sql.c_str(),
        [](void* out, int, char** values, char**) {
          *static_cast<int64_t*>(out) = std::stoll(values[0]);
          return 0;
        },
        &n, nullptr);
    return n;
  }
  // The first column of every row of the query, as text.
  std::vector<std::string> Texts(const std::string& sql) {
    std::vector<std::string> texts;
    if (pg_) {
      PGresult* result = PQexec(pg_, sql.c_str());
      if (PQresultStatus(result) == PGRES_TUPLES_OK)
        for (int row = 0; row < PQntuples(result); ++row) texts.emplace_back(PQgetvalue(result, row, 0));
      PQclear(result);
      return texts;
    }
    sqlite3_exec(
        db_, sql.c_str(),
        [](void* out, int, char** values, char**) {
          static_cast<std::vector<std::string>*>(out)->emplace_back(values[0] ? values[0] : "");
          return 0;
        },
        &texts, nullptr);
    return texts;
  }

 private:
  sqlite3* db_ = nullptr;
  PGconn* pg_ = nullptr;
};

}  // namespace qz::testing
