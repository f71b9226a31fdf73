#include "support/vectors.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace qz::testing {
namespace {

TEST(VectorListTest, AMissingOrEmptyListFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(VectorList("encodings.json", "renamed_list"),
                          "encodings.json has no list \"renamed_list\"");
  EXPECT_NONFATAL_FAILURE(VectorList("encodings.json", "description"), "holds no vectors");
  EXPECT_NONFATAL_FAILURE(VectorList("no_such_file.json", "vectors"), "cannot open");
  EXPECT_NONFATAL_FAILURE(VectorList("encodings.json", "uuid_forms", "renamed_member"),
                          "no vector of the list \"uuid_forms\" of encodings.json holds renamed_member");
}

TEST(VectorListTest, ChoosesTheVectorsHoldingAMember) {
  nlohmann::json all = VectorList("encodings.json", "raw_url_decode");
  nlohmann::json failing = VectorList("encodings.json", "raw_url_decode", "error_kind");
  ASSERT_FALSE(failing.empty());
  EXPECT_LT(failing.size(), all.size());
  for (const auto& v : failing) EXPECT_TRUE(v.contains("error_kind")) << v;
}

TEST(FromHexTest, ReadsEitherCase) {
  EXPECT_EQ(FromHex("00ff7Fa0"), std::string("\x00\xff\x7f\xa0", 4));
  EXPECT_EQ(FromHex(""), "");
  EXPECT_EQ(ToHex(std::string("\x00\xff\x7f\xa0", 4)), "00ff7fa0");
}

TEST(FromHexTest, BadDigitsAndOddLengthsFailTheTest) {
  EXPECT_NONFATAL_FAILURE(FromHex("0g"), "not a hex digit at 1 of \"0g\"");
  EXPECT_NONFATAL_FAILURE(FromHex(" 0"), "not a hex digit at 0");
  EXPECT_NONFATAL_FAILURE(FromHex("0x12"), "not a hex digit");
  EXPECT_NONFATAL_FAILURE(FromHex("abc"), "odd number of hex digits: \"abc\"");
}

}  // namespace
}  // namespace qz::testing
