/*
 * Runs the real qz binary against a local UpdateServer that gives a canned reply, or against a
 * port where nothing listens, and checks exit status, stdout and stderr separately. The reply is
 * set before qz starts, and the path test reads back the requests the server recorded. A usable
 * answer must leave stderr empty and exit with 0, while a failed check must leave stdout empty,
 * exit with 1 and log one error line.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "integration/qz_runner.h"
#include "integration/update_server.h"
#include "support/process.h"
#include "support/refused_port.h"

namespace qz::testing {
namespace {

// The keys are in another order than qz prints them, the first source has its url before its name,
// and the ampersand is unescaped. RawOutput can therefore tell a rebuilt answer from a copied one.
const char kAvailable[] =
    R"({"relnotes":"Faster & safer","sources":[{"url":"https://dl.example.com/qz-0.4.zip","name":"main"},)"
    R"({"name":"mirror","url":"https://mirror.example.com/qz-0.4.zip"}],"version":"0.4","available":"1"})";

// The link is that of the first source, so the order of the sources in the reply matters; the
// mirror is not mentioned.
const std::string kAvailableSentence =
    "Version 0.4 is available! (You are running version 0.3) Please download our latest version "
    "here: https://dl.example.com/qz-0.4.zip\n";

const std::vector<std::string> kProxyVariables = {"http_proxy", "https_proxy", "HTTPS_PROXY",
                                                  "no_proxy", "NO_PROXY"};

// Runs the real qz with a fresh home and the update check pointed at `base`.
RunResult runQz(const std::vector<std::string>& args, const std::string& base) {
  // Must outlive Run, since qz is given this directory as its HOME.
  TempDir home;
  RunOptions options;
  options.env = EnvWith({"HOME=" + home.path(), "QZ_UPDATE_URL=" + base}, kProxyVariables);
  return Run(QzBinary(), args, options);
}

TEST(Update, FriendlySentence) {
  UpdateServer server;
  server.Reply(200, kAvailable);
  // An output mode qz does not know, such as xyz, gives the friendly sentence and is no error.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"update"}, {"update", "--output=friendly"}, {"update", "--output=xyz"}}) {
    RunResult r = runQz(args, server.BaseURL());
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.out, kAvailableSentence) << args.back();
    EXPECT_EQ(r.err, "") << args.back();
  }
}

TEST(Update, LatestVersion) {
  UpdateServer server;
  server.Reply(200, R"({"available":"0","version":"0.3"})");
  RunResult r = runQz({"update"}, server.BaseURL());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "You are running the latest version (0.3). Thank you for staying up-to-date!\n");
  EXPECT_EQ(r.err, "");
}

TEST(Update, RawOutput) {
  UpdateServer server;
  server.Reply(200, kAvailable);
  RunResult r = runQz({"update", "--output=raw"}, server.BaseURL());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            R"({"available":"1","version":"0.4","relnotes":"Faster \u0026 safer","sources":[)"
            R"({"name":"main","url":"https://dl.example.com/qz-0.4.zip"},)"
            R"({"name":"mirror","url":"https://mirror.example.com/qz-0.4.zip"}]})"
            "\n");
  EXPECT_EQ(r.err, "");

  // Replaces the first reply for the next run. Fields the server leaves out are still printed:
  // texts as empty strings, the missing list as null.
  server.Reply(200, R"({"available":"0"})");
  r = runQz({"update", "--output=raw"}, server.BaseURL());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{\"available\":\"0\",\"version\":\"\",\"relnotes\":\"\",\"sources\":null}\n");
}

TEST(Update, BetaFlagEndsThePath) {
  UpdateServer server;
  ASSERT_EQ(runQz({"update", "--beta=Y"}, server.BaseURL()).status, 0);
  ASSERT_EQ(runQz({"update"}, server.BaseURL()).status, 0);
  ASSERT_EQ(runQz({"update", "-beta=N"}, server.BaseURL()).status, 0);
  auto requests = server.Requests();
  // Stops the test here if a request is missing, because the checks below index the list.
  ASSERT_EQ(requests.size(), 3u);
  // The flag's value is the last path segment. Without the flag the segment is empty but its slash
  // stays, and one dash works as well as two.
  EXPECT_EQ(requests[0].path, "/check/1/0/CLI/en/030001/Y");
  EXPECT_EQ(requests[1].path, "/check/1/0/CLI/en/030001/");
  EXPECT_EQ(requests[2].path, "/check/1/0/CLI/en/030001/N");
  EXPECT_EQ(requests[0].userAgent, "Vantrel CLI/030001 (linux)");
}

TEST(Update, UnreachableServiceFails) {
  RefusedPort nothingListens;
  ASSERT_NE(nothingListens.port(), 0);
  RunResult r = runQz({"update"}, nothingListens.URL());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The whole of stderr has to match and the dot does not match a line break, so a second line
  // would fail the test.
  EXPECT_TRUE(std::regex_match(r.err, std::regex(kLogHeader + R"(\(ERROR\) .+\n)"))) << r.err;
}

TEST(Update, AnswerThatIsNotJSONFails) {
  UpdateServer server;
  server.Reply(502, "<html>Bad Gateway</html>");
  RunResult r = runQz({"update"}, server.BaseURL());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(std::regex_match(r.err, std::regex(kLogHeader + R"(\(ERROR\) .+\n)"))) << r.err;
}

}  // namespace
}  // namespace qz::testing
