// Sign-ins the server refuses, and the shorthand conflict that the client
// refuses after the server has agreed.
#include "integration/signin_support.h"

namespace qz::testing {
namespace {

class SigninFailureTest : public SigninTest {};

TEST_F(SigninFailureTest, WrongPasswordOrSecretKey) {
  std::string key = Owner().secretKey;
  // Another key of the same account ID, and another key altogether.
  std::string sameID = key.substr(0, key.size() - 1) + (key.back() == '2' ? "3" : "2");
  std::string otherKey = "A3-ABCDEF-GHJKLM-NPQRS-TVWXY-Z2345-6789A";
  struct Case {
    std::string secretKey, password;
  };
  for (const Case& c : {Case{key, "wrong password"}, Case{sameID, Owner().password},
                        Case{otherKey, Owner().password}}) {
    SCOPED_TRACE(c.secretKey + " / " + c.password);
    QzUser user;
    RunResult r = user({"signin", qzd().URL(), Owner().email, c.secretKey}, c.password + "\n");
    EXPECT_EQ(r.status, 401 & 0xFF);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsErrorLine(r.err, "401: Incorrect master password or secret key.")) << r.err;
    EXPECT_EQ(r.err.find(c.password), std::string::npos);
    EXPECT_EQ(user.Config(), "");
    EXPECT_TRUE(user.SessionFiles().empty());
  }
}

// Any member knows the owner's e-mail address and key ID. Its failures
// from its own computer make that computer wait, never the owner's: the
// owner, on the computer it signed in from before, gets in at once.
TEST_F(SigninFailureTest, AStrangersFailuresDoNotKeepTheOwnerOut) {
  ASSERT_FALSE(SignedIn(qz()).empty());
  std::string key = Owner().secretKey;
  std::string sameID = key.substr(0, key.size() - 1) + (key.back() == '2' ? "3" : "2");
  QzUser stranger;
  for (int i = 0; i < 5; ++i) {
    RunResult r = stranger({"signin", qzd().URL(), Owner().email, sameID}, "guess " + std::to_string(i) + "\n");
    EXPECT_EQ(r.status, 401 & 0xFF) << r.err;
  }
  RunResult waiting = stranger({"signin", qzd().URL(), Owner().email, sameID}, "guess 5\n");
  EXPECT_EQ(waiting.status, 429 & 0xFF);
  EXPECT_TRUE(std::regex_match(waiting.err, std::regex(kLogHeader + R"(\(ERROR\) 429: Too many failed sign-in )"
                                                                    R"(attempts\. Try again in [0-9]+ seconds\.\n)")))
      << waiting.err;

  RunResult owner = qz()(FirstSignin({"--output=raw"}), Owner().password + "\n");
  EXPECT_EQ(owner.status, 0) << owner.err;
  EXPECT_EQ(owner.out.size(), 44u);
}

TEST_F(SigninFailureTest, UnreachableServer) {
  RunResult r = qz()({"signin", "http://127.0.0.1:1", Owner().email, Owner().secretKey}, Owner().password + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::regex_match(r.err, std::regex(kLogHeader + R"(\(ERROR\) .*connection refused.*\n)",
                                                 std::regex::icase)))
      << r.err;
  EXPECT_EQ(r.err.find(Owner().password), std::string::npos);
}

// An address without "http://" is HTTPS; a server that speaks plain HTTP is
// named as such, with the mend, and nothing is kept.
TEST_F(SigninFailureTest, APlainHTTPServerAskedOverTLS) {
  std::string address = qzd().URL();
  ASSERT_TRUE(address.starts_with("http://")) << address;
  address.erase(0, std::string("http://").size());
  RunResult r = qz()({"signin", address, Owner().email, Owner().secretKey}, Owner().password + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("speaks plain HTTP, not HTTPS; write http:// in front of the address"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find(Owner().password), std::string::npos);
  EXPECT_EQ(qz().Config(), "");
}

// A session line that never reaches its reader must not read as success.
TEST_F(SigninFailureTest, OutputThatCannotBeWrittenIsAFailure) {
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--output=raw"}}) {
    SCOPED_TRACE(extra.empty() ? "shell line" : "raw token");
    QzUser user;
    RunOptions options;
    options.env = EnvWith({"HOME=" + user.Home(), "TMPDIR=" + user.Tmp()}, kProxyVariables);
    options.input = Owner().password + "\n";
    std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" >/dev/full", QzBinary()};
    for (const std::string& arg : FirstSignin(extra)) args.push_back(arg);
    RunResult r = qz::testing::Run("/bin/sh", args, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsErrorLine(r.err, "write /dev/stdout: No space left on device")) << r.err;
  }
}

TEST_F(SigninFailureTest, ShorthandConflictAfterTheServerAgreed) {
  // A second server whose address gives the same shorthand ("127"), with
  // an owner of its own.
  QzdOptions secondOwner;
  secondOwner.email = "second-owner@example.com";
  QzdServer second(secondOwner);
  ASSERT_TRUE(second.Start());
  RunResult first = qz()(FirstSignin(), Owner().password + "\n");
  ASSERT_EQ(first.status, 0) << first.err;
  std::string config = qz().Config();

  RunResult r = qz()({"signin", second.URL(), second.Owner().email, second.Owner().secretKey},
                     second.Owner().password + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(IsErrorLine(r.err, "An account is already configured with " + Owner().email +
                                     " using the same shorthand. Please try again with an explicit "
                                     "`--shorthand=[name]` flag to override this."))
      << r.err;
  EXPECT_NE(second.Stderr().find("/api/v1/account/keysets 200"), std::string::npos)
      << "the sign-in itself succeeded";
  EXPECT_EQ(qz().Config(), config);
  EXPECT_EQ(qz().SessionFiles().size(), 1u) << "no session file for the refused account";

  RunResult other = qz()({"signin", second.URL(), second.Owner().email, second.Owner().secretKey,
                          "--shorthand=second"},
                         second.Owner().password + "\n");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out, ShellLines("second", TokenOf(other.out)));
}

}  // namespace
}  // namespace qz::testing
