/*
 * Checks one-time passwords in two halves: TOTPCode turns a secret and a time step into digits,
 * and MatchTOTP finds which step near the clock a code belongs to. Published codes pin down the
 * first, and the other tests then use it to make input for the second. MatchTOTP returns the
 * matched step, which serves as the next check's lastStep so that a code works once.
 */
#include "qzd/api/totp.h"

#include <gtest/gtest.h>

#include "qz/base32/base32.h"
#include "support/vectors.h"

namespace qz::qzd::api {
namespace {

// RFC 6238's SHA-1 seed.
const std::string kSecret = "12345678901234567890";

TEST(TOTPTest, MatchesPublishedSha1Codes) {
  int checked = 0;
  for (const auto& set : testing::VectorList("totp.json", "codes")) {
    // A zero period would also divide by zero below.
    if (set["alg"] != "SHA1" || set["period"].get<int>() == 0) continue;
    SCOPED_TRACE(set["name"].get<std::string>());
    ASSERT_EQ(base32::Encode(kSecret), set["secret"].get<std::string>());
    int period = set["period"], digits = set["digits"];
    for (const auto& c : set["codes"]) {
      int64_t time = c["time"];
      EXPECT_EQ(TOTPCode(kSecret, time / period, digits), c["expected"].get<std::string>()) << time;
      ++checked;
    }
  }
  // Fails if the filter above skips too much.
  EXPECT_GE(checked, 17);
}

TEST(TOTPTest, AcceptsOneStepEitherSideOnce) {
  const int64_t now = 1111111111;  // step 37037037
  const int64_t step = now / 30;
  struct Case {
    const char* name;
    int64_t codeStep;
    // The newest step already used, or -1 for none; that step and earlier ones are refused.
    int64_t lastStep;
    std::optional<int64_t> want;
  };
  const Case cases[] = {
      {"current step", step, -1, step},
      {"previous step", step - 1, -1, step - 1},
      {"next step", step + 1, -1, step + 1},
      {"two steps back", step - 2, -1, std::nullopt},
      {"two steps ahead", step + 2, -1, std::nullopt},
      {"already used", step, step, std::nullopt},
      {"newer one used", step - 1, step, std::nullopt},
      {"older one used", step, step - 1, step},
  };
  for (const auto& c : cases) {
    TOTPCheck check{now, 30, 6, c.lastStep};
    EXPECT_EQ(MatchTOTP(kSecret, TOTPCode(kSecret, c.codeStep, 6), check), c.want) << c.name;
  }
}

TEST(TOTPTest, RejectsMalformedCodes) {
  // Time 59 falls in step 1 (59 / 30), whose six-digit code is 287082. The cases below damage or
  // lengthen it.
  TOTPCheck check{59, 30, 6, -1};
  std::string good = TOTPCode(kSecret, 1, 6);
  ASSERT_TRUE(MatchTOTP(kSecret, good, check));
  for (std::string code : {std::string(), good.substr(1), good + "0", std::string("28708a"),
                           std::string("94287082")})
    EXPECT_FALSE(MatchTOTP(kSecret, code, check)) << code;
  EXPECT_FALSE(MatchTOTP("another secret", good, check));
}

}  // namespace
}  // namespace qz::qzd::api
