// Signing in again to a known account by its shorthand or address.
#include "integration/signin_support.h"

namespace qz::testing {
namespace {

class SigninAgainTest : public SigninTest {
 protected:
  void SetUp() override {
    SigninTest::SetUp();
    RunResult first = qz()(FirstSignin({"--shorthand=acme"}), Owner().password + "\n");
    ASSERT_EQ(first.status, 0) << first.err;
    config_ = qz().Config();
  }
  std::string config_;
};

TEST_F(SigninAgainTest, ByShorthandWithPipedPassword) {
  RunResult r = qz()({"signin", "acme"}, Owner().password + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, ShellLines("acme", TokenOf(r.out)));
  EXPECT_EQ(qz().Config(), config_);
  EXPECT_EQ(qz().SessionFiles().size(), 2u) << "each sign-in makes its own session file";
  // The remembered user goes into the lookup, as a fifth name after the
  // e-mail address, key format, key ID and device (the log hides them all).
  EXPECT_EQ(ServerRequests("GET /api/v2/auth/*/*/*/*/* 200"), 1);
}

TEST_F(SigninAgainTest, ByShorthandOrAddressWithPasswordArgument) {
  for (const std::string& account : {std::string("acme"), qzd().Url()}) {
    RunResult r = qz()({"signin", account, Owner().password, "--output=raw"}, "", {}, Stdin::kNull);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "nothing is prompted";
    EXPECT_TRUE(std::regex_match(r.out, std::regex("[A-Za-z0-9_-]{43}\n"))) << r.out;
  }
  EXPECT_EQ(qz().Config(), config_);
}

TEST_F(SigninAgainTest, ShorthandFlagIsIgnoredForAKnownAccount) {
  RunResult r = qz()({"signin", "acme", "--shorthand=other"}, Owner().password + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ShellLines("acme", TokenOf(r.out)));
  EXPECT_EQ(qz().Config(), config_);
}

TEST_F(SigninAgainTest, WrongPasswordLeavesEverythingAsItWas) {
  auto files = qz().SessionFiles();
  RunResult r = qz()({"signin", "acme"}, "not the password\n");
  EXPECT_EQ(r.status, 401 & 0xFF);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(IsErrorLine(r.err, "401: Incorrect master password or secret key.")) << r.err;
  EXPECT_EQ(qz().Config(), config_);
  EXPECT_EQ(qz().SessionFiles(), files);
}

}  // namespace
}  // namespace qz::testing
