#include "qz/unicode/normalize.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::unicode {
namespace {

using qz::testing::FromHex;

TEST(NFKDTest, Cases) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"\u00e4", "a\u0308"},                      // composed -> decomposed
      {"a\u0308", "a\u0308"},                     // already decomposed
      {"\ufb01\u2460\u2163", "fi1IV"},            // compatibility characters
      {"\u00a0\u3000", " \u0020"},                // compatibility spaces
      {"\u00b4", " \u0301"},                      // acute accent
      {"\u1e0b\u0323", "d\u0323\u0307"},          // canonical ordering of marks
      {"\xff\u00e4\xc3", "\xff" "a\u0308\xc3"},     // invalid bytes kept around
  };
  for (const auto& c : cases) EXPECT_EQ(NFKD(c.in), c.want) << c.in;
  std::string withNul("a\0\u00e4", 4);
  EXPECT_EQ(NFKD(withNul), std::string("a\0a\u0308", 5));
}

TEST(NFKDTest, InvalidBytesAreKept) {
  for (std::string in : {std::string("\xff"), std::string("\xed\xa0\x80"),  // surrogate
                         std::string("\xc0\xaf"), std::string("\xf4\x90\x80\x80")}) {
    EXPECT_EQ(NFKD(in), in);
    EXPECT_EQ(NFKD("\u00c5" + in + "\u00c5"), "A\u030a" + in + "A\u030a");
  }
}

TEST(NFKDTest, PasswordVector) {
  const nlohmann::json v = qz::testing::VectorList("account_keys.json", "password_normalisation").at(0);
  // NFKD alone keeps the surrounding white space that the password
  // preparation trims afterwards.
  std::string out = NFKD(FromHex(v["password_utf8_hex"].get<std::string>()));
  EXPECT_NE(out.find(FromHex(v["expected_normalized_utf8_hex"].get<std::string>())),
            std::string::npos);
}

}  // namespace
}  // namespace qz::unicode
