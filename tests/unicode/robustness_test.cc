// Arbitrary bytes through every function: no crash, and the invariants
// that hold for any input.
#include <random>

#include <gtest/gtest.h>

#include "qz/unicode/case_folding.h"
#include "qz/unicode/case_mapping.h"
#include "qz/unicode/normalize.h"
#include "qz/unicode/space.h"
#include "qz/unicode/utf8.h"

namespace qz::unicode {
namespace {

bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    auto [r, size] = DecodeRune(s);
    if (r == kRuneError && size == 1) return false;
    s.remove_prefix(size);
  }
  return true;
}

TEST(UnicodeRobustnessTest, ArbitraryBytes) {
  std::mt19937 random(20240611);
  // Bytes biased towards UTF-8 lead and continuation bytes.
  const std::string alphabet = "aZ ~\t\x80\xbf\xc3\xa4\xcc\x88\xe2\x80\x8b\xef\xbf\xbd\xf0\x9f\xff\xed\xa0\x00";
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    size_t length = random() % 12;
    for (size_t j = 0; j < length; ++j) s += alphabet[random() % alphabet.size()];
    SCOPED_TRACE(testing::PrintToString(s));
    EXPECT_TRUE(IsValidUtf8(ToUpper(s)));
    EXPECT_TRUE(IsValidUtf8(ToLower(s)));
    EXPECT_TRUE(IsValidUtf8(Title(s)));
    EXPECT_TRUE(EqualFold(s, s));
    std::string nfkd = NFKD(s);
    EXPECT_EQ(NFKD(nfkd), nfkd);
    EXPECT_EQ(IsValidUtf8(nfkd), IsValidUtf8(s));
    std::string trimmed = TrimSpace(s);
    EXPECT_NE(s.find(trimmed), std::string::npos);
    EXPECT_EQ(TrimSpace(trimmed), trimmed);
  }
}

}  // namespace
}  // namespace qz::unicode
