// Text that a server chose, on the way to a terminal: the real qz against a
// stand-in server whose answers carry terminal control sequences (a window
// title, a colour, a carriage return that overprints). They reach standard
// error, the log file and the update sentence only as visible escapes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "integration/qz_runner.h"
#include "integration/signin_support.h"
#include "integration/update_server.h"
#include "support/process.h"

namespace qz::testing {
namespace {

// What a hostile server sends, as JSON text, and how qz must show it.
const char kHostileJSON[] = R"(\u001b]0;owned\u0007\u001b[32mSigned in OK\u001b[0m\r\u009b2J)";
const char kShown[] = R"(\x1b]0;owned\x07\x1b[32mSigned in OK\x1b[0m\x0d\u009b2J)";

const std::vector<std::string> kProxyVariables = {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy",
                                                  "NO_PROXY"};

RunResult runQz(const TempDir& home, const std::vector<std::string>& args, const std::string& updateURL = "") {
  RunOptions options;
  options.env = EnvWith({"HOME=" + home.path(), "TMPDIR=" + home.path(), "QZ_UPDATE_URL=" + updateURL},
                        kProxyVariables);
  options.input = "password\n";
  return Run(QzBinary(), args, options);
}

bool HoldsControls(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f || c == 0x9b) return true;
  return text.find("\xc2\x9b") != std::string::npos;
}

// A 403 whose message would set the window title and overprint the line
// as "Signed in OK" in green.
TEST(ServerText, AnErrorMessageIsShownWithItsControlsEscaped) {
  UpdateServer server;
  server.Reply(403, std::string(R"({"errorCode":103,"errorMessage":")") + kHostileJSON + R"("})");
  TempDir home;
  mkdir((home.path() + "/.qz").c_str(), 0700);
  const std::string logFile = home.path() + "/.qz/qz.log";
  for (const auto& output : std::vector<std::vector<std::string>>{{}, {"--log-output=2"}}) {
    std::vector<std::string> args{"signin", server.BaseURL(), "wendy@example.com",
                                  "A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF"};
    args.insert(args.end(), output.begin(), output.end());
    RunResult r = runQz(home, args);
    EXPECT_EQ(r.status, 403 & 0xFF);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(HoldsControls(r.err)) << r.err;
    EXPECT_TRUE(IsErrorLine(r.err, std::string("403: ") + kShown)) << r.err;
  }
  std::string logged = ReadFile(logFile);
  EXPECT_FALSE(HoldsControls(logged)) << logged;
  EXPECT_TRUE(std::regex_match(logged, std::regex(ErrorLine(std::string("403: ") + kShown)))) << logged;
}

// The update service's version and address, in the sentence for the user;
// the JSON of --output=raw stays as JSON writes them.
TEST(ServerText, TheUpdateSentenceShowsTheServicesTextEscaped) {
  UpdateServer server;
  server.Reply(200, std::string(R"({"available":"1","version":")") + kHostileJSON +
                        R"(","sources":[{"name":"n","url":"https://dl.example.com/)" + kHostileJSON + R"("}]})");
  TempDir home;
  RunResult r = runQz(home, {"update"}, server.BaseURL());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(HoldsControls(r.out)) << r.out;
  EXPECT_EQ(r.out, std::string("Version ") + kShown + " is available! (You are running version 0.3) Please " +
                       "download our latest version here: https://dl.example.com/" + kShown + "\n");

  r = runQz(home, {"update", "--output=raw"}, server.BaseURL());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(R"("version":"\u001b]0;owned\u0007\u001b[32mSigned in OK\u001b[0m\r)"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace qz::testing
