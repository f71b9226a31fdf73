// "get totp" with the real qz and qzd: the code of an item's one-time
// password field for plain, spaced lower-case and otpauth:// secrets, what
// it reports when there is none or it does not read, and that a secret
// never reaches an error or the log.
//
// qz takes the time from the clock, so a test cannot fix it. It reads the
// clock before and after qz runs and accepts the codes of the steps in
// between, worked out here apart from qz's own code; with steps of 30
// seconds or more and a run of a few seconds, that is one step, or two.
// The codes at fixed times are checked by the unit tests.
#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "integration/vault_fixture.h"
#include "support/totp.h"

namespace qz::testing {
namespace {

// The codes of the secret (base32, upper case) for every step of `period`
// seconds from `before` to `after`, each with its line break.
std::set<std::string> codesBetween(int64_t before, int64_t after, const std::string& secret, int64_t period = 30,
                                   int digits = 6, const EVP_MD* md = EVP_sha1()) {
  std::set<std::string> codes;
  for (int64_t step = before / period; step <= after / period; ++step)
    codes.insert(Hotp(Base32Bytes(secret), static_cast<uint64_t>(step), digits, md) + "\n");
  return codes;
}

class TOTPTest : public VaultTest {
 protected:
  // Makes a secure note whose one section holds the fields, each a name and
  // a value.
  void note(const std::string& title, const std::vector<std::pair<std::string, std::string>>& fields) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [name, value] : fields) list.push_back({{"k", "concealed"}, {"n", name}, {"v", value}, {"t", ""}});
    nlohmann::json details = {{"notesPlain", ""}, {"sections", {{{"title", ""}, {"name", "otp"}, {"fields", list}}}}};
    create(title, details.dump());
  }
  void create(const std::string& title, const std::string& details) {
    RunResult made = Qz({"create", "item", "secure note", details, "--title=" + title});
    ASSERT_EQ(made.status, 0) << made.err;
  }
};

TEST_F(TOTPTest, CodesOfPlainSpacedAndAddressedSecrets) {
  const std::string seed = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  struct Case {
    std::string value;
    std::string secret;  // upper case, unspaced
    int digits;
    const EVP_MD* md;
    int64_t period;
  };
  const Case cases[] = {
      {seed, seed, 6, EVP_sha1(), 30},
      {"jbsw y3dp ehpk 3pxp", "JBSWY3DPEHPK3PXP", 6, EVP_sha1(), 30},
      {"otpauth://totp/Shop:robin@example.com?secret=" + seed + "&issuer=Shop", seed, 6, EVP_sha1(), 30},
      {"otpauth://totp/x?secret=jbswy3dpehpk3pxp&digits=8&alg=SHA256&period=3600", "JBSWY3DPEHPK3PXP", 8, EVP_sha256(), 3600},
      {"OTPAUTH://totp/x?secret=" + seed + "&alg=SHA512&period=90", seed, 6, EVP_sha512(), 90},
      {"otpauth://totp/x?secret=" + seed + "&alg=MD5&digits=8&period=60", seed, 8, EVP_md5(), 60},
      {"otpauth://totp/x?secret=" + seed + "&algorithm=SHA256&digits=7&period=abc", seed, 6, EVP_sha1(), 30},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string title = "Setup " + std::to_string(i);
    note(title, {{"password", "not this one"}, {"TOTP_" + std::to_string(i), c.value}});
    const int64_t before = std::time(nullptr);
    RunResult r = Qz({"get", "totp", title});
    const int64_t after = std::time(nullptr);
    EXPECT_EQ(r.status, 0) << c.value << ": " << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(codesBetween(before, after, c.secret, c.period, c.digits, c.md).contains(r.out))
        << c.value << " gave " << r.out;
  }
}

TEST_F(TOTPTest, FirstOneTimePasswordFieldInAnyLetterCase) {
  note("Two", {{"TOTP", "AAAAAAAA"}, {"totp_first", "JBSWY3DPEHPK3PXP"}, {"TOTP_second", "AAAAAAAA"}});
  const int64_t before = std::time(nullptr);
  RunResult r = Qz({"get", "totp", "two"});
  const int64_t after = std::time(nullptr);
  EXPECT_TRUE(codesBetween(before, after, "JBSWY3DPEHPK3PXP").contains(r.out)) << r.out << r.err;
}

TEST_F(TOTPTest, ReportsWhatKeepsItFromACode) {
  note("Only TOTP", {{"TOTP", "JBSWY3DPEHPK3PXP"}});
  note("Empty", {{"TOTP_x", ""}});
  note("No base32", {{"TOTP_x", "1890 !!"}});
  note("Short", {{"TOTP_x", "GEZDGNBVGY=="}});
  note("Backwards", {{"TOTP_x", "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&period=-30"}});
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"get", "totp"}, "Missing argument: item query"},
      {{"get", "totp", "nosuch"}, "Item nosuch not found"},
      {{"get", "totp", "only totp"}, "Item only totp does not contain a one-time password"},
      {{"get", "totp", "Empty"}, "Item Empty does not contain a one-time password"},
      {{"get", "totp", "No base32"}, "TOTP secret is invalid or missing"},
      {{"get", "totp", "Short"}, "Decoding of secret as base32 failed."},
      {{"get", "totp", "Backwards"},
       "The one-time password's period is negative (-30 seconds); it must be a positive number of seconds"},
  };
  for (const Case& c : cases) {
    RunResult r = Qz(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.error << ": " << r.err;
  }
}

TEST_F(TOTPTest, ASecretThatDoesNotReadStaysOutOfErrorsAndTheLog) {
  constexpr char kSecret[] = "KRSXG5CTMVRXEZLU";
  note("Malformed", {{"TOTP_x", std::string("otpauth://to tp/x?secret=") + kSecret}});
  note("Bracket", {{"TOTP_x", std::string("otpauth://[") + kSecret + "/x"}});
  create("Odd details",
         nlohmann::json{{"sections", {{{"fields", {{{"n", "TOTP_x"}, {"v", "x"}, {"a", {{kSecret, 1}}}}}}}}}}.dump());
  const std::string logFile = qz.Tmp() + "/qz.log";
  struct Case {
    std::string title;
    std::string error;
  };
  const Case cases[] = {
      {"Malformed", "The one-time password setup is not a valid otpauth:// address"},
      {"Bracket", "The one-time password setup is not a valid otpauth:// address"},
      {"Odd details", "The item's details do not have the form of an item"},
  };
  for (const Case& c : cases) {
    RunResult r = Qz({"get", "totp", c.title, "--log-level=3", "--log-output=2", "--log-file=" + logFile});
    EXPECT_EQ(r.status, 1) << c.title;
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << c.title << ": " << r.err;
    const std::string logged = ReadFile(logFile);
    EXPECT_NE(logged.find(c.error), std::string::npos) << logged;
    for (const std::string& text : {r.out, r.err, logged}) EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qz::testing
