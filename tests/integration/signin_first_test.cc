// First sign-in on a device: every argument form, the output forms, and the
// refusals that come before anything is sent.
#include <sys/stat.h>

#include "integration/saved_session.h"
#include "integration/signin_support.h"

namespace qz::testing {
namespace {

using Args = std::vector<std::string>;

// Runs the qz binary against a live qzd and checks exit status, both output streams and what is
// left on disk. Successful runs are followed from the printed token to the configuration and the
// session file. Refused runs are checked for a single error line and, where it matters, for the
// absence of auth lookups in the server's log. Where a loop or a second sign-in needs a device
// without an account, a new QzUser supplies a separate home directory.
class SigninFirstTest : public SigninTest {};

TEST_F(SigninFirstTest, PipedPasswordGivesTheShellLineAndRecordsTheAccount) {
  RunResult r = qz()(FirstSignin(), Owner().password + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string token = TokenOf(r.out);
  // An assertion that stops the test, because the checks below reuse the token: the shell line
  // here and the key lookup at the end.
  ASSERT_EQ(token.size(), 43u) << r.out;
  // The default shorthand is the first label of the host.
  EXPECT_EQ(r.out, ShellLines("127", token));

  // The whole file is compared, so key order, tab indentation and the missing final newline are
  // all part of the expected format.
  EXPECT_EQ(qz().Config(), "{\n"
                           "\t\"latest_signin\": \"127\",\n"
                           "\t\"accounts\": [\n"
                           "\t\t{\n"
                           "\t\t\t\"shorthand\": \"127\",\n"
                           "\t\t\t\"url\": \"" + qzd().URL() + "\",\n"
                           "\t\t\t\"email\": \"" + Owner().email + "\",\n"
                           "\t\t\t\"accountKey\": \"" + Owner().secretKey + "\",\n"
                           "\t\t\t\"userUUID\": \"" + Owner().userUUID + "\"\n"
                           "\t\t}\n"
                           "\t]\n"
                           "}");
  auto files = qz().SessionFiles();
  ASSERT_EQ(files.size(), 1u);
  struct stat st {};
  ASSERT_EQ(stat(files[0].c_str(), &st), 0);
  // The mask keeps just the permission bits: the session file must be readable and writable by its
  // owner and closed to everybody else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(files[0]).find(Owner().password), std::string::npos);
  EXPECT_TRUE(SavedKeyOpensThePrimaryKeySet(qz(), token));
}

// A server on this machine is named as it is: "localhost" gets no domain
// appended, not even after its port.
TEST_F(SigninFirstTest, ALocalServerIsNamedLocalhost) {
  std::string url = qzd().URL();
  const std::string loopback = "127.0.0.1";
  // Guards the replace below: with npos as its position, std::string::replace would throw instead
  // of failing the test with a message.
  ASSERT_NE(url.find(loopback), std::string::npos) << url;
  url.replace(url.find(loopback), loopback.size(), "localhost");
  RunResult r = qz()({"signin", url, Owner().email, Owner().secretKey, "--shorthand=local"}, Owner().password + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(qz().Config().find("\"url\": \"" + url + "\""), std::string::npos) << qz().Config();
  RunResult vaults = qz()({"list", "vaults", "--session=" + TokenOf(r.out)});
  EXPECT_EQ(vaults.status, 0) << vaults.err;
}

TEST_F(SigninFirstTest, PasswordArgumentsPromptNothing) {
  // The second case shows that a positional argument after the password is accepted and has no
  // effect.
  for (const Args& extra : {Args{Owner().password}, Args{Owner().password, "ignored"}}) {
    QzUser user;
    // Standard input is the null device, so a run that tried to read the password from it could
    // not succeed.
    RunResult r = user(FirstSignin(extra), "", {}, Stdin::kNull);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, ShellLines("127", TokenOf(r.out)));
  }
}

TEST_F(SigninFirstTest, PipedPasswordIsTheFirstLineExactly) {
  // Only the line feed ends the password; the next lines are not read.
  RunResult r = qz()(FirstSignin(), Owner().password + "\nsomething else\n");
  EXPECT_EQ(r.status, 0) << r.err;
  QzUser other;
  // The right password is on the second line, so this run would pass if qz read on after a wrong
  // first line.
  RunResult wrong = other(FirstSignin(), "not it\n" + Owner().password + "\n");
  EXPECT_NE(wrong.status, 0) << "only the first line is the password";
}

TEST_F(SigninFirstTest, RawOutputIsTheTokenAlone) {
  RunResult r = qz()(FirstSignin({"--output=raw"}), Owner().password + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // 43 token characters and one line feed.
  ASSERT_EQ(r.out.size(), 44u);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("[A-Za-z0-9_-]{43}\n"))) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(SigninFirstTest, TheShellLineSetsTheVariableWhenEvaluated) {
  // Under "sh -c", $0 is the first argument after the script, here the qz binary. printenv is a
  // separate process, so it finds the variable only if the evaluated line exports it, not if it
  // merely sets it. The quotes around $(...) keep the line breaks of the output.
  std::string script = "eval \"$(\"$0\" signin " + qzd().URL() + " " + Owner().email + " " + Owner().secretKey +
                       " --shorthand=x)\"; printenv QZ_SESSION_x";
  // Also unquoted, as the help text shows it: the comments still end the line.
  std::string unquoted = "eval $(\"$0\" signin x) && printenv QZ_SESSION_x";
  RunOptions options;
  options.env = EnvWith({"HOME=" + qz().Home(), "TMPDIR=" + qz().Tmp()}, kProxyVariables);
  options.input = Owner().password + "\n";
  RunResult r = qz::testing::Run("/bin/sh", {"-c", script, QzBinary()}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("[A-Za-z0-9_-]{43}\n"))) << r.out;
  EXPECT_EQ(r.err, "");

  // Depends on the run above, which recorded the shorthand "x" in the same home directory; the
  // same options pipe the password in again. Without quotes the shell joins the output into one
  // line, so a comment in it must come after the export.
  RunResult again = qz::testing::Run("/bin/sh", {"-c", unquoted, QzBinary()}, options);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(std::regex_match(again.out, std::regex("[A-Za-z0-9_-]{43}\n"))) << again.out;
  EXPECT_NE(again.out, r.out) << "each sign-in makes a new session";
}

TEST_F(SigninFirstTest, ShorthandFlag) {
  RunResult team = qz()(FirstSignin({"--shorthand=team_2"}), Owner().password + "\n");
  ASSERT_EQ(team.status, 0) << team.err;
  EXPECT_EQ(team.out, ShellLines("team_2", TokenOf(team.out)));
  EXPECT_NE(qz().Config().find("\"latest_signin\": \"team_2\""), std::string::npos);

  // Without "=" the shorthand is empty, and so is the variable's suffix.
  QzUser other;
  RunResult empty = other(FirstSignin({"--shorthand"}), Owner().password + "\n");
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, ShellLines("", TokenOf(empty.out)));
  EXPECT_TRUE(empty.out.starts_with("export QZ_SESSION_=\""));
}

TEST_F(SigninFirstTest, UnsafeShorthandIsRefusedBeforeAnyRequest) {
  // Taken before the loop, so that the check after it measures only what the refused runs add.
  int lookups = ServerRequests("/api/v2/auth/");
  // The shorthand becomes part of a variable name in a line meant for eval. These values would
  // break the name, split the line, run a command or close the quotes; the last one is an "é" in
  // UTF-8, a letter but not an ASCII one.
  for (const char* bad : {"--shorthand=my-team", "--shorthand=a b", "--shorthand=$(id)", "--shorthand=x\"y",
                          "--shorthand=t\xc3\xa9"}) {
    RunResult r = qz()(FirstSignin({bad}), Owner().password + "\n");
    EXPECT_EQ(r.status, 1) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_TRUE(IsErrorLine(r.err, "The shorthand may contain only letters, digits and \"_\"; choose another "
                                   "with --shorthand=[name]."))
        << r.err;
  }
  EXPECT_EQ(ServerRequests("/api/v2/auth/"), lookups);
  EXPECT_EQ(qz().Config(), "");
  EXPECT_TRUE(qz().SessionFiles().empty());
}

TEST_F(SigninFirstTest, OutputFlagOtherThanRawFailsAfterTheSessionIsSaved) {
  for (const char* flag : {"--output=json", "--output="}) {
    QzUser user;
    RunResult r = user(FirstSignin({flag}), Owner().password + "\n");
    // "--output=" has 9 characters, so "--output=json" leaves "json" and "--output=" leaves an
    // empty value, whose message then starts with a space.
    std::string value = std::string(flag).substr(9);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsErrorLine(r.err, value + " is not a valid value for the output flag")) << r.err;
    // The session file exists although the run failed: the flag's value is rejected only after the
    // sign-in has been completed.
    EXPECT_EQ(user.SessionFiles().size(), 1u);
  }
}

TEST_F(SigninFirstTest, ArgumentErrors) {
  struct Case {
    Args args;
    std::string error;
  };
  // The number of arguments picks the path: "nowhere" alone is looked up among the known accounts,
  // while "nowhere" with an e-mail address counts as a first sign-in that lacks its secret key.
  // The last two cases separate a wrong key prefix from a right prefix with too few characters.
  for (const Case& c : {
           Case{{"signin"}, "Missing argument: account name"},
           Case{{"signin", "--output=raw"}, "Missing argument: account name"},
           Case{{"signin", "nowhere"},
                "Account nowhere has never been signed into on this device, run 'qz signin --help' to learn how to "
                "sign into an account for the first time"},
           Case{{"signin", "nowhere", "me@example.com"}, "Missing argument: secret key"},
           Case{{"signin", qzd().URL(), Owner().email, "A4-NOTAKEY"}, "invalid account key format."},
           Case{{"signin", qzd().URL(), Owner().email, "A3-ABC"}, "invalid account key length."},
       }) {
    RunResult r = qz()(c.args, Owner().password + "\n");
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsErrorLine(r.err, c.error)) << r.err;
  }
  EXPECT_EQ(ServerRequests("/api/v2/auth/"), 0);
}

TEST_F(SigninFirstTest, NoPasswordAnywhere) {
  // An empty pipe and /dev/null: the prompt goes to standard error (there
  // is no terminal), and the read without echo fails.
  for (Stdin kind : {Stdin::kPipe, Stdin::kNull}) {
    RunResult r = qz()(FirstSignin(), "", {}, kind);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::string prompt = "Please enter your password for user " + Owner().email + " at " +
                         qzd().URL().substr(7) + ": \n";
    EXPECT_TRUE(r.err.starts_with(prompt)) << r.err;
    // What follows the prompt must be the error for ENOTTY, which a terminal call gives on a pipe
    // or on /dev/null.
    EXPECT_TRUE(IsErrorLine(r.err.substr(prompt.size()), "inappropriate ioctl for device")) << r.err;
  }
  EXPECT_EQ(ServerRequests("/api/v2/auth/"), 0);
}

}  // namespace
}  // namespace qz::testing
