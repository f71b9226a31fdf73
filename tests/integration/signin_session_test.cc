// Later invocations: the session restored from a pipe, the session flag or
// a session variable, the sweep of idle sessions, and signout. "qz signout"
// is the probe: it restores the session before it ends it.
#include <ctime>

#include <nlohmann/json.hpp>

#include "integration/signin_support.h"
#include "qz/json/time.h"
#include "support/malformed_tokens.h"

namespace qz::testing {
namespace {

const std::string kNotSignedIn =
    "You are not currently signed in. Please run `qz signin --help` for instructions";

class SigninSessionTest : public SigninTest {
 protected:
  // The session file of a token: the one file that appeared with it.
  std::string SignInForFile(std::string* token, const std::vector<std::string>& extra = {}) {
    auto before = qz().SessionFiles();
    RunResult r = qz()(FirstSignin(extra), Owner().password + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    *token = TokenOf(r.out);
    for (const std::string& file : qz().SessionFiles())
      if (std::find(before.begin(), before.end(), file) == before.end()) return file;
    return "";
  }
  static void SetAccessed(const std::string& file, int64_t secondsAgo) {
    auto content = nlohmann::json::parse(ReadFile(file));
    content["accessed"] = json::Time(std::time(nullptr) - secondsAgo, 0, 0).FormatRFC3339();
    WriteFile(file, content.dump());
  }
  static bool Exists(const std::string& file) { return std::filesystem::exists(file); }
  void ExpectSignedOut(const RunResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  void ExpectNotSignedIn(const RunResult& r) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsErrorLine(r.err, kNotSignedIn)) << r.err;
  }
};

TEST_F(SigninSessionTest, SignoutEndsTheSessionAndRemovesItsFile) {
  std::string token;
  std::string file = SignInForFile(&token);
  std::string saved = ReadFile(file);

  ExpectSignedOut(qz()({"signout", "--session=" + token}));
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(ServerRequests("PUT /api/v1/session/signout 200"), 1);

  ExpectNotSignedIn(qz()({"signout", "--session=" + token}));

  // With its file back, the session is found, but the server has ended it.
  WriteFile(file, saved);
  RunResult refused = qz()({"signout", "--session=" + token});
  EXPECT_EQ(refused.status, 401 & 0xFF);
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(std::regex_match(refused.err, std::regex(kLogHeader + R"(\(ERROR\) 401: .*\n)"))) << refused.err;
  EXPECT_TRUE(Exists(file)) << "a refused signout keeps the file";
}

TEST_F(SigninSessionTest, TokenFromAPipe) {
  std::string token;
  std::string file = SignInForFile(&token);
  ExpectSignedOut(qz()({"signout"}, " \t" + token + " \r\n"));
  EXPECT_FALSE(Exists(file));
}

TEST_F(SigninSessionTest, PipedTokenWithoutFileFallsBackToTheFlag) {
  std::string token, other;
  std::string file = SignInForFile(&token);
  std::string otherFile = SignInForFile(&other, {"--shorthand=other"});
  ExpectSignedOut(qz()({"signout"}, token + "\n"));
  // The piped token's file is gone now; the flag's is used.
  ExpectSignedOut(qz()({"signout", "--session=" + other}, token + "\n"));
  EXPECT_FALSE(Exists(otherFile));
}

TEST_F(SigninSessionTest, SessionVariableOfTheLatestSigninOrTheAccountFlag) {
  std::string work, home;
  std::string workFile = SignInForFile(&work, {"--shorthand=work"});
  QzdUser second;
  ASSERT_TRUE(qzd().AddUser("second@example.com", "second password", &second));
  // With "/" at the end, the address is not the one of the known account.
  RunResult r = qz()({"signin", qzd().URL() + "/", second.email, second.secretKey, "--shorthand=home"},
                     "second password\n");
  ASSERT_EQ(r.status, 0) << r.err;
  home = TokenOf(r.out);

  // The latest sign-in is "home", whose variable is not set.
  ExpectNotSignedIn(qz()({"signout"}, "", {"QZ_SESSION_work=" + work}));
  ExpectSignedOut(qz()({"signout", "--account=work"}, "", {"QZ_SESSION_work=" + work}));
  EXPECT_FALSE(Exists(workFile));

  // --account= names the variable "QZ_SESSION_" alone.
  ExpectNotSignedIn(qz()({"signout", "--account="}, "", {"QZ_SESSION_home=" + home}));
  ExpectSignedOut(qz()({"signout", "--account="}, "", {"QZ_SESSION_=" + home}));
}

TEST_F(SigninSessionTest, VariableOfTheLatestSignin) {
  std::string token;
  SignInForFile(&token);
  ExpectSignedOut(qz()({"signout"}, "", {"QZ_SESSION_127=" + token}));
}

TEST_F(SigninSessionTest, MalformedTokensAreNeverAccepted) {
  std::string token;
  std::string file = SignInForFile(&token);
  for (const std::string& bad : MalformedTokens(token)) {
    SCOPED_TRACE(bad);
    ExpectNotSignedIn(qz()({"signout", "--session=" + bad}, bad + "\n", {"QZ_SESSION_127=" + bad}));
  }
  EXPECT_TRUE(Exists(file));
}

TEST_F(SigninSessionTest, IdleSessionsAreSweptByAnotherRestore) {
  std::string idle, recent, old, current;
  std::string idleFile = SignInForFile(&idle);
  std::string recentFile = SignInForFile(&recent);
  std::string oldFile = SignInForFile(&old);
  std::string currentFile = SignInForFile(&current);
  SetAccessed(idleFile, 31 * 60);
  SetAccessed(recentFile, 29 * 60);
  SetAccessed(oldFile, 2 * 3600);
  SetAccessed(currentFile, 2 * 3600);
  std::string other = qz().SessionDir() + "/not-a-session";
  WriteFile(other, "not JSON");

  // The restored session, however old, is refreshed before the sweep.
  ExpectSignedOut(qz()({"signout", "--session=" + current}));
  EXPECT_FALSE(Exists(idleFile));
  EXPECT_FALSE(Exists(oldFile));
  EXPECT_TRUE(Exists(recentFile));
  EXPECT_TRUE(Exists(other));
  EXPECT_FALSE(Exists(currentFile)) << "signed out";
  ExpectNotSignedIn(qz()({"signout", "--session=" + idle}));
  ExpectSignedOut(qz()({"signout", "--session=" + recent}));
}

}  // namespace
}  // namespace qz::testing
