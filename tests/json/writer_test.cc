/*
 * Checks the JSON writer at three levels: single numbers and strings against vectors, whole parsed
 * values through Generic, and chained calls that build objects and lists. The expected texts are
 * compared byte for byte, so key order, escapes and white space are all part of what is tested.
 */
#include "qz/json/writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qz/json/reader.h"
#include "support/vectors.h"

namespace qz::json {
namespace {

using testing::FromHex;
using testing::VectorList;

TEST(FormatDouble, MatchesVectors) {
  for (const auto& v : VectorList("json_format.json", "numbers")) {
    // The input is a hexadecimal float, which strtod reads without decimal rounding, so the
    // formatter gets exactly the intended double.
    double value = std::strtod(v["input_hex_float"].get<std::string>().c_str(), nullptr);
    EXPECT_EQ(FormatDouble(value), v["expected"].get<std::string>()) << v["input"];
  }
}

TEST(Quote, MatchesVectors) {
  for (const auto& v : VectorList("json_format.json", "strings")) {
    // Input and result are stored as hex so that the vector file can hold any bytes, whatever its
    // own JSON escaping would do to them.
    EXPECT_EQ(Quote(FromHex(v["input_hex"].get<std::string>())), FromHex(v["expected_hex"].get<std::string>()))
        << v["name"];
  }
}

TEST(Generic, SortsKeysAndWritesDoubles) {
  const nlohmann::json v = VectorList("json_format.json", "generic_normalisation").at(0);
  auto parsed = Parse(FromHex(v["input_hex"].get<std::string>()));
  ASSERT_TRUE(parsed.has_value());
  Writer w;
  w.Generic(*parsed);
  EXPECT_EQ(w.str(), FromHex(v["expected_hex"].get<std::string>()));
}

struct Inner {
  std::string name;
  // The writer calls this for each list item, which lets a list of structs be passed to Member
  // directly.
  void WriteJSON(Writer& w) const { w.BeginObject().Member("name", name).EndObject(); }
};

TEST(Writer, ListsDistinguishAbsentFromEmpty) {
  std::optional<std::vector<Inner>> absent;
  std::optional<std::vector<Inner>> empty = std::vector<Inner>{};
  std::optional<std::vector<Inner>> one = std::vector<Inner>{{"a<b"}};
  Writer w;
  w.BeginObject().Member("absent", absent).Member("empty", empty).Member("one", one).EndObject();
  EXPECT_EQ(w.str(), R"({"absent":null,"empty":[],"one":[{"name":"a\u003cb"}]})");
}

TEST(Writer, MapsAreObjectsInKeyOrder) {
  // Filled with b first; std::map keeps its keys sorted, so a is written first.
  std::map<std::string, uint32_t> versions{{"b", 2}, {"a", 1}};
  EXPECT_EQ(Encode(versions), R"({"a":1,"b":2})");
  EXPECT_EQ(Encode(std::map<std::string, int>{}), "{}");
}

TEST(Writer, IndentsWithTabs) {
  // An indent string switches on line breaks and the space after each colon. An empty array still
  // closes on the same line, as "none" shows.
  Writer w("\t");
  w.BeginObject()
      .Member("latest_signin", "a")
      .Key("accounts")
      .BeginArray()
      .BeginObject()
      .Member("shorthand", "a")
      .EndObject()
      .EndArray()
      .Key("none")
      .BeginArray()
      .EndArray()
      .EndObject();
  EXPECT_EQ(w.str(),
            "{\n\t\"latest_signin\": \"a\",\n\t\"accounts\": [\n\t\t{\n\t\t\t\"shorthand\": \"a\"\n\t\t}\n\t],"
            "\n\t\"none\": []\n}");
}

}  // namespace
}  // namespace qz::json
