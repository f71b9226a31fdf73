#include "qz/base32/base32.h"

#include <gtest/gtest.h>

#include <utility>

namespace qz::base32 {
namespace {

TEST(Base32Test, EncodesRfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "MY"}, {"fo", "MZXQ"}, {"foo", "MZXW6"}, {"foob", "MZXW6YQ"},
      {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Encode(in), out) << in;
}

TEST(Base32Test, LowerCaseIsTheSameTextInLowerCase) {
  EXPECT_EQ(EncodeLower("foobar"), "mzxw6ytboi");
  EXPECT_EQ(EncodeLower(std::string(16, '\xff')), "77777777777777777777777774");
}

}  // namespace
}  // namespace qz::base32
