/*
 * Checks that RenderSchema puts a Dialect's strings in place of placeholders such as {blob},
 * copies other text unchanged, and returns an error when a brace opens no known placeholder.
 */
#include "qzd/store/sql/dialect.h"

#include <gtest/gtest.h>

namespace qz::qzd::store::sql {
namespace {

// Each string differs from its placeholder's name, so the rendered text shows which field was
// used.
const Dialect kTestDialect{
    .autoKey = "KEY",
    .blob = "BYTES",
    .storedOrder = "ORDER",
    .beginMigration = "",
    .countTables = "",
};

TEST(DialectTest, RendersThePlaceholders) {
  struct Case {
    const char* sql;
    const char* rendered;
  };
  const Case cases[] = {
      {"CREATE TABLE t (a TEXT)", "CREATE TABLE t (a TEXT)"},
      {"CREATE TABLE t (id {auto_key}, b {blob})", "CREATE TABLE t (id KEY, b BYTES)"},
      {"SELECT a FROM t ORDER BY {stored_order};{blob}", "SELECT a FROM t ORDER BY ORDER;BYTES"},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto rendered = RenderSchema(c.sql, kTestDialect);
    ASSERT_TRUE(rendered) << c.sql << ": " << rendered.error().Text();
    EXPECT_EQ(*rendered, c.rendered) << c.sql;
  }
}

TEST(DialectTest, RefusesUnknownPlaceholders) {
  // The last three never close their brace; even the known name blob is refused without it.
  for (const char* sql : {"CREATE TABLE t (a {text})", "a {auto_ke", "{", "{blob"}) {
    auto rendered = RenderSchema(sql, kTestDialect);
    ASSERT_FALSE(rendered) << sql;
    EXPECT_NE(rendered.error().Text().find("unknown placeholder"), std::string::npos) << sql;
  }
}

}  // namespace
}  // namespace qz::qzd::store::sql
