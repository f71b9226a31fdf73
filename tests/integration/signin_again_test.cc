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
  for (const std::string& account : {std::string("acme"), qzd().URL()}) {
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

// Two people of one account on one device: each first sign-in by the
// server's address is recorded under its own shorthand, and both can sign
// in again by it.
TEST_F(SigninAgainTest, AnotherPersonSignsInByTheSameAddress) {
  QzdUser robin;
  ASSERT_TRUE(qzd().AddUser("robin.same.device@example.com", "robin's password", &robin));
  RunResult first = qz()({"signin", qzd().URL(), robin.email, robin.secretKey, "--shorthand=robin"},
                         robin.password + "\n");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, ShellLines("robin", TokenOf(first.out)));
  std::string config = qz().Config();
  EXPECT_NE(config.find(Owner().email), std::string::npos) << config;
  EXPECT_NE(config.find(robin.email), std::string::npos) << config;

  RunResult me = qz()({"get", "user", "--me", "--session=" + TokenOf(first.out)});
  ASSERT_EQ(me.status, 0) << me.err;
  EXPECT_NE(me.out.find(robin.email), std::string::npos) << me.out;

  EXPECT_EQ(qz()({"signin", "robin", "--output=raw"}, robin.password + "\n").status, 0);
  EXPECT_EQ(qz()({"signin", "acme", "--output=raw"}, Owner().password + "\n").status, 0);

  // Without a shorthand of its own, the second person's default one is
  // taken already: the sign-in says so and the configuration keeps both.
  config = qz().Config();
  QzdUser sam;
  ASSERT_TRUE(qzd().AddUser("sam.same.device@example.com", "sam's password", &sam));
  RunResult clash = qz()({"signin", qzd().URL(), sam.email, sam.secretKey, "--shorthand=acme"},
                         sam.password + "\n");
  EXPECT_EQ(clash.status, 1);
  EXPECT_NE(clash.err.find("An account is already configured with " + Owner().email), std::string::npos)
      << clash.err;
  EXPECT_EQ(qz().Config(), config) << "nothing recorded for the clash";
}

}  // namespace
}  // namespace qz::testing
