/*
 * Checks that versions compare part by part as numbers, so 0.10 is above 0.9, with missing parts
 * as zero, so 0.3.0 equals 0.3.
 */
#include "qzd/api/update_check.h"

#include <gtest/gtest.h>

namespace qz::qzd::api {
namespace {

TEST(VersionTest, ComparesDottedNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  const Case cases[] = {
      {"0.4", "0.3", 1}, {"0.3", "0.3", 0}, {"0.3.0", "0.3", 0}, {"0.10", "0.9", 1},
      {"0.2.9", "0.3", -1}, {"1", "0.3", 1}, {"0.3.1", "0.3", 1}, {"0.03", "0.3", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign.
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace qz::qzd::api
