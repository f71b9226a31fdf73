#include "qz/client/totp.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::client {
namespace {

// SHA-1 leaves the switch for the shared return at the end, so a value outside the enum would also
// read as "SHA1".
std::string algorithmName(crypto::TOTPAlgorithm algorithm) {
  switch (algorithm) {
    case crypto::TOTPAlgorithm::kSHA256:
      return "SHA256";
    case crypto::TOTPAlgorithm::kSHA512:
      return "SHA512";
    case crypto::TOTPAlgorithm::kMD5:
      return "MD5";
    case crypto::TOTPAlgorithm::kSHA1:
      break;
  }
  return "SHA1";
}

TEST(TOTPSetupTest, SetupsOfTheVectors) {
  for (const auto& v : testing::VectorList("totp.json", "setup_parsing")) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto setup = GetTOTPOpts(v["value"].get<std::string>());
    if (v.contains("error")) {
      ASSERT_FALSE(setup);
      EXPECT_EQ(setup.error().Text(), v["error"].get<std::string>());
      // A refused setup has no secret or options to compare, so the rest of the loop body must not
      // run.
      continue;
    }
    ASSERT_TRUE(setup) << setup.error().Text();
    EXPECT_EQ(setup->secret, v["expected_secret"].get<std::string>());
    // A period of 0 stands for the default of 30 seconds, so it is resolved before the comparison.
    EXPECT_EQ(setup->opts.period == 0 ? 30 : setup->opts.period, v["expected_effective_period"].get<int64_t>());
    EXPECT_EQ(setup->opts.digits, v["expected_digits"].get<int>());
    EXPECT_EQ(algorithmName(setup->opts.algorithm), v["expected_alg"].get<std::string>());
    // A setup can parse and still give no code, hence the separate expected error. With 30-second
    // steps this time is one second into step 37037037.
    auto code = crypto::TOTPCode(setup->secret, 1111111111, setup->opts);
    if (v.contains("expected_code_error")) {
      ASSERT_FALSE(code);
      EXPECT_EQ(code.error().Text(), v["expected_code_error"].get<std::string>());
    } else {
      EXPECT_EQ(code, v["expected_code_at_1111111111"].get<std::string>());
    }
  }
}

TEST(TOTPSetupTest, FilterOfTheVectors) {
  for (const auto& v : testing::VectorList("totp.json", "base32_filter"))
    EXPECT_EQ(Base32Filter(v["input"].get<std::string>()), v["expected"].get<std::string>()) << v["name"];
}

TEST(TOTPSetupTest, NegativePeriodIsReadAndRefusedWhenACodeIsMade) {
  auto setup = GetTOTPOpts("otpauth://totp/x?secret=GEZDGNBVGY3TQOJQ&period=-60");
  ASSERT_TRUE(setup);
  // Parsing keeps the sign; the refusal comes from TOTPCode.
  EXPECT_EQ(setup->opts.period, -60);
  auto code = crypto::TOTPCode(setup->secret, 59, setup->opts);
  ASSERT_FALSE(code);
  EXPECT_NE(code.error().Text().find("period is negative"), std::string::npos);
}

// The setup and the time give the code. The secret is RFC 6238's SHA-1
// seed, "12345678901234567890" in base32, so that its published codes (and
// those of RFC 4226 for the counters 0 and 1) apply.
TEST(TOTPSetupTest, CodesOfSetupsAtFixedTimes) {
  const std::string secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  struct Case {
    std::string value;
    int64_t time;
    std::string code;
  };
  // The step is the time divided by the period, rounded down: 59 / 30 and 60 / 60 both give 1,
  // hence the same code, 287082. An unreadable period falls back to 30 seconds. Eight digits
  // extend the six on the left, as in 94287082. The last "alg" case shows that its value is
  // case-sensitive, unlike the scheme and the secret.
  const Case cases[] = {
      {secret, 59, "287082"},
      {"gezd gnbv gy3t qojq gezd gnbv gy3t qojq", 59, "287082"},
      {"otpauth://totp/Example:robin?secret=" + secret + "&digits=8", 59, "94287082"},
      {"OTPAUTH://totp/x?digits=8&secret=gezdgnbvgy3tqojq%20gezdgnbvgy3tqojq", 1111111109, "07081804"},
      {"otpauth://totp/x?secret=" + secret + "&digits=8", 20000000000, "65353130"},
      // 60-second steps: 59 is still in step 0, 60 begins step 1.
      {"otpauth://totp/x?secret=" + secret + "&period=60", 59, "755224"},
      {"otpauth://totp/x?secret=" + secret + "&period=60", 60, "287082"},
      {"otpauth://totp/x?secret=" + secret + "&period=abc", 59, "287082"},
      // The other hashes over the same seed, at step 1.
      {"otpauth://totp/x?secret=" + secret + "&alg=SHA256&digits=8", 59, "32247374"},
      {"otpauth://totp/x?secret=" + secret + "&alg=SHA512", 59, "342147"},
      {"otpauth://totp/x?secret=" + secret + "&alg=MD5&digits=8", 59, "78532013"},
      // Names that are not ours: SHA-1 and six digits.
      {"otpauth://totp/x?secret=" + secret + "&algorithm=SHA256&digits=7", 59, "287082"},
      {"otpauth://totp/x?secret=" + secret + "&alg=sha256", 59, "287082"},
  };
  for (const Case& c : cases) EXPECT_EQ(TOTPCodeOfSetup(c.value, c.time), c.code) << c.value << " at " << c.time;
}

TEST(TOTPSetupTest, AMalformedAddressIsReportedWithoutItsSecret) {
  // The faults are a space in the host, an unclosed bracket and a port that is not a number. The
  // last two put the secret in the host or port as well, so the message must be fixed text that
  // repeats no part of the address.
  for (const char* value : {"otpauth://to tp/x?secret=GEZDGNBVGY3TQOJQ", "otpauth://[GEZDGNBVGY3TQOJQ/x",
                            "OTPAUTH://x:GEZDGNBVGY3TQOJQ/?secret=GEZDGNBVGY3TQOJQ"}) {
    auto setup = GetTOTPOpts(value);
    ASSERT_FALSE(setup) << value;
    EXPECT_EQ(setup.error().Text(), "The one-time password setup is not a valid otpauth:// address");
  }
}

}  // namespace
}  // namespace qz::client
