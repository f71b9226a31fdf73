/*
 * Checks the PostgreSQL connection and the two text helpers beside it. The helpers need no server:
 * one recognises connection strings, the other turns question marks into the numbered placeholders
 * that PostgreSQL expects. The connection tests open a database, create the table t, then bind,
 * run and read statements through it. They look hardest at values that are easily damaged on the
 * way and at failures that could pass for success.
 */
#include "qzd/store/postgres/postgres_connection.h"

#include <gtest/gtest.h>

#include "support/postgres.h"

namespace qz::qzd::store::postgres {
namespace {

TEST(ConnectionStringTest, TellsPostgresAddressesFromOthers) {
  struct Case {
    std::string text;
    bool postgres;
  };
  // Both URL schemes count, as does the keyword form with or without spaces around the equals
  // sign. An equals sign alone is not enough: a path may contain one, and an unknown keyword is
  // refused.
  const Case cases[] = {
      {"postgres://qzd@db.example/qzd", true},
      {"postgresql://db1,db2/qzd?target_session_attrs=read-write", true},
      {"host=/run/postgresql dbname=qzd", true},
      {"dbname = 'my db' user=qzd", true},
      {"sqlite:/var/lib/qzd/qzd.db", false},
      {"/var/lib/qzd/a=b.db", false},
      {"qzd", false},
      {"nosuchkeyword=1", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsConnectionString(c.text), c.postgres) << c.text;
}

TEST(PlaceholderTest, NumbersTheQuestionMarksOutsideQuotesAndComments) {
  struct Case {
    std::string sql, numbered;
  };
  // A question mark inside a string, a quoted name or a comment is left alone and uses up no
  // number, so the next real one is still $1. The doubled quote in 'it''s ?' does not end the
  // string.
  const Case cases[] = {
      {"SELECT a FROM t WHERE b = ? AND c < ?", "SELECT a FROM t WHERE b = $1 AND c < $2"},
      {"SELECT '?', \"a?\" FROM t WHERE b = ?", "SELECT '?', \"a?\" FROM t WHERE b = $1"},
      {"SELECT 'it''s ?' WHERE x = ?", "SELECT 'it''s ?' WHERE x = $1"},
      {"-- why?\nSELECT ?", "-- why?\nSELECT $1"},
      {"SELECT 1", "SELECT 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberPlaceholders(c.sql), c.numbered) << c.sql;
}

struct Sample {
  std::string text;
  Bytes blob;
  int64_t number = 0;
  uint64_t bits = 0;
};

// Columns are read by name, so a query may select them in any order, but it has to select all
// four.
Sample readSample(const sql::Row& row) {
  return Sample{row.Text("text"), row.Blob("blob"), row.Int("number"), row.Uint64("bits")};
}

class PostgresConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!database_.Ready()) return;
    auto opened = PostgresConnection::Open(database_.Address());
    ASSERT_TRUE(opened) << opened.error().Text();
    db_ = std::move(*opened);
    ASSERT_TRUE(db_->Exec("CREATE TABLE t (text TEXT PRIMARY KEY, blob BYTEA, number BIGINT, bits BIGINT)"));
  }
  // Reports a failed Prepare as a test failure and returns null. EXPECT is used since ASSERT
  // cannot appear in a function that returns a value.
  std::unique_ptr<sql::Statement> prepare(std::string_view sql) {
    auto s = db_->Prepare(sql);
    EXPECT_TRUE(s) << s.error().Text();
    return s ? std::move(*s) : nullptr;
  }

  // Declared before db_ and therefore destroyed after it: the connection closes before the
  // database object goes.
  testing::PostgresDatabase database_;
  std::unique_ptr<PostgresConnection> db_;
};

TEST_F(PostgresConnectionTest, ValuesComeBackAsTheyWereBound) {
  // The length is given because the first byte is NUL and would otherwise end the literal at once.
  // The quote and backslash would show faulty escaping.
  const Bytes blob("\0\xff\x01'\\", 5);
  ASSERT_TRUE(prepare("INSERT INTO t (text, blob, number, bits) VALUES (?, ?, ?, ?)")
                  ->Bind("héllo 'quoted' ?", sql::AsBlob{blob}, int64_t{-5}, uint64_t{0xffffffffffffffff})
                  .Run());
  // Selects the columns in another order than the table's, and finds the row by text that itself
  // holds quotes and a question mark. bits is a signed column, so the largest unsigned value
  // survives only if its 64 bits are carried over unchanged.
  auto sample = sql::One(prepare("SELECT bits, number, blob, text FROM t WHERE text = ?")->Bind("héllo 'quoted' ?"),
                         readSample);
  ASSERT_TRUE(sample && *sample) << (sample ? "no row" : sample.error().Text());
  EXPECT_EQ((*sample)->text, "héllo 'quoted' ?");
  EXPECT_EQ((*sample)->blob, blob);
  EXPECT_EQ((*sample)->number, -5);
  EXPECT_EQ((*sample)->bits, 0xffffffffffffffffu);
  auto changed = prepare("UPDATE t SET number = number + ? WHERE number < ?");
  // The row's -5 is below 0, so exactly one row changes.
  ASSERT_TRUE(changed->Bind(1, 0).Run());
  EXPECT_EQ(changed->Changes(), 1);
}

// Text with a NUL byte is neither cut short nor matched as the text before
// it; it and text that is no UTF-8 are errors of their own kind.
TEST_F(PostgresConnectionTest, TextItCannotHoldIsAnErrorOfItsOwnKind) {
  // With "a" stored, a value cut at its NUL byte would find this row.
  ASSERT_TRUE(prepare("INSERT INTO t (text) VALUES (?)")->Bind("a").Run());
  for (std::string text : {std::string("a\0b", 3), std::string("\xff\xfe")}) {
    auto found = sql::One(prepare("SELECT text, blob, number, bits FROM t WHERE text = ?")->Bind(text), readSample);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().Kind(), ErrorKind::kUnstorable) << found.error().Text();
  }
}

TEST_F(PostgresConnectionTest, FailuresAreErrorsWithoutTheBoundValues) {
  // The bad SQL gets through Prepare, which the helper would otherwise report; the error comes
  // when the statement runs.
  EXPECT_FALSE(sql::One(*prepare("SELEKT 1"), readSample));
  EXPECT_FALSE(db_->Exec("NOT SQL"));
  ASSERT_TRUE(prepare("INSERT INTO t (text) VALUES (?)")->Bind("secret").Run());
  // Breaks the primary key. PostgreSQL's detail for such an error quotes the key's value, which
  // must not reach the error text.
  Status again = prepare("INSERT INTO t (text) VALUES (?)")->Bind("secret").Run();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Kind(), ErrorKind::kFailure);
  EXPECT_EQ(again.error().Text().find("secret"), std::string::npos) << again.error().Text();
}

// A transaction in which a statement failed rolls back at COMMIT, which
// must not pass for a commit.
TEST_F(PostgresConnectionTest, ACommitOfAFailedTransactionFails) {
  ASSERT_TRUE(db_->Exec("BEGIN"));
  ASSERT_TRUE(prepare("INSERT INTO t (text) VALUES (?)")->Bind("kept?").Run());
  EXPECT_FALSE(db_->Exec("NOT SQL"));
  // PostgreSQL answers this COMMIT with a rollback and no error, so the connection has to notice
  // the difference itself.
  EXPECT_FALSE(db_->Exec("COMMIT"));
  // The rollback ended the transaction, so the connection can serve again.
  EXPECT_TRUE(db_->Reusable());
  EXPECT_EQ(database_.Query("SELECT count(*) FROM t"), "0");
}

}  // namespace
}  // namespace qz::qzd::store::postgres
