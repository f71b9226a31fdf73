#include "qz/json/reader.h"

#include <gtest/gtest.h>

namespace qz::json {
namespace {

struct Auth {
  std::string method;
  uint32_t iterations = 0;
  static Result<Auth> FromJson(const nlohmann::json& j) {
    QZ_ASSIGN_OR_RETURN(auto r, ObjectReader::Of(j, "Auth"));
    Auth a;
    QZ_RETURN_IF_ERROR(r.Read("method", a.method));
    QZ_RETURN_IF_ERROR(r.Read("iterations", a.iterations));
    return a;
  }
};

struct Reply {
  std::string status;
  std::optional<Auth> auth;
  std::vector<std::string> tags;
  static Result<Reply> FromJson(const nlohmann::json& j) {
    QZ_ASSIGN_OR_RETURN(auto r, ObjectReader::Of(j, "Reply"));
    Reply out;
    QZ_RETURN_IF_ERROR(r.Read("status", out.status));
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
  auto r = Decode<Reply>(R"({"STATUS":"folded","userAuth":{"iterations":1,"iterations":7}})");
  ASSERT_TRUE(r.has_value()) << r.error().Text();
  EXPECT_EQ(r->status, "folded");
  ASSERT_TRUE(r->auth.has_value());
  EXPECT_EQ(r->auth->iterations, 7u);
}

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
  EXPECT_EQ(r.error().Text(), "json: cannot unmarshal string into Auth.iterations of type uint32");
}

}  // namespace
}  // namespace qz::json
