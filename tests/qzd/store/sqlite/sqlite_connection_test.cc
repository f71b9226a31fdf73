#include "qzd/store/sqlite/sqlite_connection.h"

#include <gtest/gtest.h>

#include "support/process.h"

namespace qz::qzd::store::sqlite {
namespace {

struct Sample {
  std::string text;
  Bytes blob;
  int64_t number = 0;
  uint64_t bits = 0;
};

Sample readSample(const sql::Row& row) {
  return Sample{row.Text("text"), row.Blob("blob"), row.Int("number"), row.Uint64("bits")};
}

Sample readWithATypo(const sql::Row& row) {
  return Sample{row.Text("txt"), row.Blob("blob"), row.Int("number"), row.Uint64("bits")};
}

class SqliteConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = SqliteConnection::Open(dir_.path() + "/c.sqlite", 1000);
    ASSERT_TRUE(opened) << opened.error().Text();
    db_ = std::move(*opened);
    ASSERT_TRUE(db_->Exec("CREATE TABLE t (text TEXT, blob BLOB, number INTEGER, bits INTEGER)"));
  }
  std::unique_ptr<sql::Statement> prepare(std::string_view sql) {
    auto s = db_->Prepare(sql);
    EXPECT_TRUE(s) << s.error().Text();
    return s ? std::move(*s) : nullptr;
  }

  testing::TempDir dir_;
  std::unique_ptr<SqliteConnection> db_;
};

TEST_F(SqliteConnectionTest, ValuesComeBackByColumnName) {
  const Bytes blob("\0\xff\x01", 3);
  ASSERT_TRUE(prepare("INSERT INTO t (text, blob, number, bits) VALUES (?, ?, ?, ?)")
                  ->Bind("héllo", sql::AsBlob{blob}, int64_t{-5}, uint64_t{0xffffffffffffffff})
                  .Run());
  // The columns are selected in another order than the record's members.
  auto s = prepare("SELECT bits, number, blob, text FROM t");
  auto sample = sql::One(*s, readSample);
  ASSERT_TRUE(sample && *sample) << (sample ? "no row" : sample.error().Text());
  EXPECT_EQ((*sample)->text, "héllo");
  EXPECT_EQ((*sample)->blob, blob);
  EXPECT_EQ((*sample)->number, -5);
  EXPECT_EQ((*sample)->bits, 0xffffffffffffffffu);
}

TEST_F(SqliteConnectionTest, ReadingAColumnTheQueryLacksFails) {
  ASSERT_TRUE(db_->Exec("INSERT INTO t (text, blob, number, bits) VALUES ('a', x'00', 1, 2)"));
  auto one = sql::One(*prepare("SELECT text, blob, number, bits FROM t"), readWithATypo);
  ASSERT_FALSE(one);
  EXPECT_NE(one.error().Text().find("txt"), std::string::npos);
  auto all = sql::All(*prepare("SELECT text, blob, number FROM t"), readSample);
  ASSERT_FALSE(all);
  EXPECT_NE(all.error().Text().find("bits"), std::string::npos);
  // Without rows nothing is read, so nothing is missing.
  EXPECT_TRUE(sql::All(*prepare("SELECT text FROM t WHERE 0"), readSample));
}

// A statement is kept for its next use: it starts afresh, without the last
// use's row or values, and a use of its text while it is still stepping
// through rows gets a statement of its own.
TEST_F(SqliteConnectionTest, AKeptStatementStartsAfreshAndIsNeverShared) {
  ASSERT_TRUE(db_->Exec("INSERT INTO t (text, number) VALUES ('a', 1), ('b', 2)"));
  const char* byNumber = "SELECT text, blob, number, bits FROM t WHERE number >= ? ORDER BY number";
  auto outer = prepare(byNumber);
  outer->Bind(1);
  std::string seen;
  while (true) {
    auto row = outer->Step();
    ASSERT_TRUE(row);
    if (!*row) break;
    seen += outer->Text("text");
    auto inner = sql::All(prepare(byNumber)->Bind(2), readSample);
    ASSERT_TRUE(inner && inner->size() == 1u);
    seen += (*inner)[0].text;
  }
  EXPECT_EQ(seen, "abbb");
  outer.reset();
  // Used again unbound, its parameter is NULL, not the 1 bound before.
  auto again = sql::All(*prepare(byNumber), readSample);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
}

TEST_F(SqliteConnectionTest, CountsChangedRows) {
  ASSERT_TRUE(db_->Exec("INSERT INTO t (number) VALUES (1), (1), (2)"));
  auto update = prepare("UPDATE t SET text = 'x' WHERE number = ?");
  ASSERT_TRUE(update->Bind(1).Run());
  EXPECT_EQ(update->Changes(), 2);
  auto none = prepare("UPDATE t SET text = 'x' WHERE number = ?");
  Status missing = none->Bind(9).RunOnExisting("no such row");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Text(), "no such row");
}

TEST_F(SqliteConnectionTest, FailuresAreErrorsWithoutTheBoundValues) {
  EXPECT_FALSE(db_->Prepare("SELEKT 1"));
  EXPECT_FALSE(db_->Exec("NOT SQL"));
  // One value too many for the statement's parameters.
  Status bound = prepare("INSERT INTO t (text) VALUES (?)")->Bind("secret", "more secret").Run();
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error().Text().find("secret"), std::string::npos);
}

}  // namespace
}  // namespace qz::qzd::store::sqlite
