/*
 * Checks one-time codes at two levels. HotpCode takes the raw seed and a counter, while TOTPCode
 * takes a base32 secret and a time in seconds, and can refuse its input with an error. Expected
 * codes come from totp.json, from the RFC and from cases worked out for short codes and short
 * hashes.
 */
#include "qz/crypto/totp.h"

#include <gtest/gtest.h>

#include "support/vectors.h"

namespace qz::crypto {
namespace {

TOTPAlgorithm algorithmNamed(const std::string& name) {
  if (name == "SHA256") return TOTPAlgorithm::kSHA256;
  if (name == "SHA512") return TOTPAlgorithm::kSHA512;
  if (name == "MD5") return TOTPAlgorithm::kMD5;
  // Reached for SHA1 and for unknown names alike; the check makes an unknown name fail the test,
  // though the function still returns SHA-1.
  EXPECT_EQ(name, "SHA1");
  return TOTPAlgorithm::kSHA1;
}

TEST(TOTPTest, CodesOfTheVectors) {
  for (const auto& set : testing::VectorList("totp.json", "codes")) {
    SCOPED_TRACE(set["name"].get<std::string>());
    TOTPOpts opts{.period = set["period"], .digits = set["digits"], .algorithm = algorithmNamed(set["alg"])};
    for (const auto& c : set["codes"])
      EXPECT_EQ(TOTPCode(set["secret"].get<std::string>(), c["time"], opts), c["expected"].get<std::string>())
          << c["time"];
  }
}

// RFC 6238, appendix B: each hash with a seed of its own length.
TEST(TOTPTest, PublishedCodesOfTheRfc) {
  struct Case {
    TOTPAlgorithm algorithm;
    std::string seed;
    std::vector<std::pair<int64_t, std::string>> codes;
  };
  // The loop below divides each time by the 30-second period and drops the rest: 59 gives counter
  // 1, and 1111111109 gives 37037036.
  const Case cases[] = {
      {TOTPAlgorithm::kSHA1, "12345678901234567890", {{59, "94287082"}, {1111111109, "07081804"}, {20000000000, "65353130"}}},
      {TOTPAlgorithm::kSHA256, "12345678901234567890123456789012",
       {{59, "46119246"}, {1111111109, "68084774"}, {1234567890, "91819424"}, {20000000000, "77737706"}}},
      {TOTPAlgorithm::kSHA512, "1234567890123456789012345678901234567890123456789012345678901234",
       {{59, "90693936"}, {1111111111, "99943326"}, {2000000000, "38618901"}, {20000000000, "47863826"}}},
  };
  for (const Case& c : cases)
    for (const auto& [time, code] : c.codes)
      EXPECT_EQ(HotpCode(c.seed, static_cast<uint64_t>(time / 30), 8, c.algorithm), code) << time;
}

// MD5's HMAC has 16 bytes; an offset past 12 takes its last 4.
TEST(TOTPTest, TruncationStaysInsideAShortHmac) {
  // Counter 0 of RFC 6238's seed: the last byte's low bits are 15.
  EXPECT_EQ(HotpCode("12345678901234567890", 0, 6, TOTPAlgorithm::kMD5), "671151");
}

TEST(TOTPTest, LeadingZerosAreKept) {
  // SHA-1, 6 digits, at 1234567890: the code's value is 5924.
  EXPECT_EQ(TOTPCode("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", 1234567890, {}), "005924");
}

TEST(TOTPTest, RefusesWhatCannotMakeACode) {
  // Base32 of the 20 bytes "12345678901234567890": 32 characters of 5 bits make 160 bits. Adding
  // "GE" gives 34 characters, no whole number of 8-character groups, and no padding fills the last
  // one. Lower-case letters are refused too, not converted.
  const std::string secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  struct Case {
    std::string secret;
    int64_t time;
    TOTPOpts opts;
    std::string error;
  };
  const Case cases[] = {
      {secret + "GE", 59, {}, "Decoding of secret as base32 failed."},
      {"gezdgnbvgy3tqojq", 59, {}, "Decoding of secret as base32 failed."},
      {secret, 59, {.period = -30},
       "The one-time password's period is negative (-30 seconds); it must be a positive number of seconds"},
      {secret, -1, {}, "The clock is set before 1970; no one-time password can be made"},
  };
  for (const Case& c : cases) {
    auto code = TOTPCode(c.secret, c.time, c.opts);
    ASSERT_FALSE(code) << c.error;
    EXPECT_EQ(code.error().Text(), c.error);
  }
}

}  // namespace
}  // namespace qz::crypto
