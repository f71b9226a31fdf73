/*
 * Decodes JSON text into small structs and checks both the values and the error texts. Decode
 * parses the text and hands the result to the struct's FromJSON, which opens it as an ObjectReader
 * and reads one member at a time, returning at the first failure. Nested structs go through their
 * own FromJSON in the same way. The last test covers the depth limit that Parse applies to the
 * text beforehand.
 */
#include "qz/json/reader.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::json {
namespace {

// The name given to ObjectReader::Of is the one that error texts put before the field, as in
// "Auth.iterations".
struct Auth {
  std::string method;
  uint32_t iterations = 0;
  static Result<Auth> FromJSON(const nlohmann::json& j) {
    // Fails when the value is an array or a string, so the reads below have an object to work on.
    QZ_ASSIGN_OR_RETURN(auto r, ObjectReader::Of(j, "Auth"));
    Auth a;
    QZ_RETURN_IF_ERROR(r.Read("method", a.method));
    QZ_RETURN_IF_ERROR(r.Read("iterations", a.iterations));
    return a;
  }
};

struct Reply {
  std::string status;
  // Stays empty when the key is absent or null, so a caller can tell that from an Auth with
  // default values.
  std::optional<Auth> auth;
  std::vector<std::string> tags;
  static Result<Reply> FromJSON(const nlohmann::json& j) {
    QZ_ASSIGN_OR_RETURN(auto r, ObjectReader::Of(j, "Reply"));
    Reply out;
    QZ_RETURN_IF_ERROR(r.Read("status", out.status));
    // The JSON key, not the C++ member name, is what gets matched; the type of the target decides
    // how the value is read.
    QZ_RETURN_IF_ERROR(r.Read("userAuth", out.auth));
    QZ_RETURN_IF_ERROR(r.Read("tags", out.tags));
    return out;
  }
};

TEST(Decode, IgnoresUnknownAndReadsNullAsAbsent) {
  auto r = Decode<Reply>(R"({"status":"ok","extra":[1,2],"userAuth":null,"tags":null})");
  ASSERT_TRUE(r.has_value()) << r.error().Text();
  EXPECT_EQ(r->status, "ok");
  EXPECT_FALSE(r->auth.has_value());
  EXPECT_TRUE(r->tags.empty());
}

TEST(Decode, LastDuplicateWinsAndCaseIsFolded) {
  // STATUS fills the field read as "status", and of the two iterations values the later one, 7, is
  // kept.
  auto r = Decode<Reply>(R"({"STATUS":"folded","userAuth":{"iterations":1,"iterations":7}})");
  ASSERT_TRUE(r.has_value()) << r.error().Text();
  EXPECT_EQ(r->status, "folded");
  ASSERT_TRUE(r->auth.has_value());
  EXPECT_EQ(r->auth->iterations, 7u);
}

// The number cases mark the edges of uint32: 4294967296 is one more than its maximum, and 1e2 is
// refused although its value is whole, because it is not written as an integer.
TEST(Decode, RejectsWrongTypesAndBadIntegers) {
  for (const char* text : {
           R"({"status":1})",
           R"({"userAuth":{"iterations":"7"}})",
           R"({"userAuth":{"iterations":1.5}})",
           R"({"userAuth":{"iterations":1e2}})",
           R"({"userAuth":{"iterations":-1}})",
           R"({"userAuth":{"iterations":4294967296}})",
           R"({"userAuth":[]})",
           R"({"tags":"a"})",
           R"([])",
           R"("x")",
           "",
           "{",
       }) {
    auto r = Decode<Reply>(text);
    EXPECT_FALSE(r.has_value()) << text;
  }
}

TEST(Decode, ErrorNamesTheField) {
  auto r = Decode<Reply>(R"({"userAuth":{"iterations":"7"}})");
  ASSERT_FALSE(r.has_value());
  // The error names the innermost struct and its field, not the path from Reply through userAuth.
  EXPECT_EQ(r.error().Text(), "json: cannot unmarshal string into Auth.iterations of type uint32");
}

struct Versions {
  std::map<std::string, uint32_t> updated;
  static Result<Versions> FromJSON(const nlohmann::json& j) {
    QZ_ASSIGN_OR_RETURN(auto r, ObjectReader::Of(j, "Versions"));
    Versions out;
    QZ_RETURN_IF_ERROR(r.Read("updated", out.updated));
    return out;
  }
};

TEST(Decode, ReadsAnObjectAsAMapOfOneValueType) {
  auto r = Decode<Versions>(R"({"updated":{"b":2,"a":1,"n":null}})");
  ASSERT_TRUE(r.has_value()) << r.error().Text();
  // A null value keeps its key and reads as 0, unlike a null for the whole map, which gives an
  // empty map.
  EXPECT_EQ(r->updated, (std::map<std::string, uint32_t>{{"a", 1}, {"b", 2}, {"n", 0}}));
  EXPECT_TRUE(Decode<Versions>(R"({"updated":null})")->updated.empty());

  auto wrong = Decode<Versions>(R"({"updated":{"a":"1"}})");
  ASSERT_FALSE(wrong.has_value());
  // For a map entry the key is added to the path, here "a" after "updated".
  EXPECT_EQ(wrong.error().Text(), "json: cannot unmarshal string into Versions.updated.a of type uint32");
  EXPECT_FALSE(Decode<Versions>(R"({"updated":[1]})").has_value());
}

// NestingWithin only follows brackets and strings, so text that is not JSON passes as long as it
// is shallow enough. The third case opens an object, an array and an object, which is exactly 3;
// the fourth opens one more array and fails.
TEST(Parse, NestingIsBoundedBeforeParsing) {
  struct Case {
    std::string text;
    bool within;  // 3 levels at most
  };
  const Case cases[] = {
      {"", true},
      {"not json", true},
      {R"({"a":[{"b":1}]})", true},
      {R"({"a":[{"b":[]}]})", false},
      {R"({"a":"[[[[[[", "b":{}})", true},    // brackets inside a string
      {R"({"a":"\"[[[[", "b":{}})", true},   // behind an escaped quote
      {R"({"a":"\\", "b":[[[]]]})", false},   // an escaped backslash does not escape the quote
      {"]]]]]][[[[", false},                  // closing brackets do not buy depth
      {std::string(100000, '['), false},
  };
  // Cuts the text in the failure message, as the last case is 100000 characters long.
  for (const auto& c : cases) EXPECT_EQ(NestingWithin(c.text, 3), c.within) << c.text.substr(0, 40);

  // Parse itself stops at kMaxParseDepth, however the text goes on.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The brackets are balanced, so depth alone decides: 1000 levels parse and 1001 do not.
  EXPECT_TRUE(Parse(nested(kMaxParseDepth)).has_value());
  auto deep = Parse(nested(kMaxParseDepth + 1));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().Text(), "invalid JSON: nested deeper than 1000 levels");
}

}  // namespace
}  // namespace qz::json
