/*
 * Pins the exact text of the request log, what it keeps of a request's path, and how a listen
 * address is read. Served requests are turned into lines at one fixed clock time, so whole strings
 * can be compared in both the text and the JSON form. The path tests call the masking directly,
 * and a JSON case shows its result inside a complete line. The address test stands apart from the
 * log.
 */
#include "qzd/http/request_log.h"

#include <gtest/gtest.h>

#include "qzd/http/http_server.h"

namespace qz::qzd::http {
namespace {

TEST(RequestLogTest, LineHasTimeClientMethodPathStatusAndDuration) {
  auto when = std::chrono::system_clock::from_time_t(1700000000);
  auto text = [&](const ServedRequest& r) { return RequestLogLines(when, r, LogFormat::kText); };
  // The duration is printed in milliseconds with three decimals, so 1234 microseconds become
  // 1.234ms. The query is cut off, which keeps its values out of the log.
  EXPECT_EQ(text({"GET", "/api/v1/vaults?attrs=secret", 200, std::chrono::microseconds(1234), "203.0.113.7"}),
            "2023-11-14T22:13:20Z 203.0.113.7 GET /api/v1/vaults 200 1.234ms\n");
  // Empty fields become dashes, so the line keeps its number of columns. A negative duration is
  // logged as zero.
  EXPECT_EQ(text({"", "", 400, std::chrono::microseconds(-5), ""}), "2023-11-14T22:13:20Z - - - 400 0.000ms\n");
}

// The second line is the one fail2ban's filter (README) matches.
TEST(RequestLogTest, AFailedSigninAddsItsFixedLine) {
  auto when = std::chrono::system_clock::from_time_t(1700000000);
  api::LogNotes notes{.signinFailure = api::kFailedSecondFactor};
  EXPECT_EQ(RequestLogLines(when, {"POST", "/api/v1/auth/mfa", 401, std::chrono::microseconds(2000), "::1", &notes},
                            LogFormat::kText),
            "2023-11-14T22:13:20Z ::1 POST /api/v1/auth/mfa 401 2.000ms\n"
            "2023-11-14T22:13:20Z failed sign-in from ::1: second-factor\n");
}

TEST(RequestLogTest, JSONIsOneObjectALine) {
  auto when = std::chrono::system_clock::from_time_t(1700000000);
  auto json = [&](const ServedRequest& r) { return RequestLogLines(when, r, LogFormat::kJSON); };
  // The route comes from these notes, as a pattern, while the path comes from the masked request
  // target. An empty account or failure leaves its key out of the JSON.
  api::LogNotes account{"GET", "/api/v1/vaults", "ACCOUNT1"}, lockout{"GET", "/api/v2/auth/{email}", "", api::kFailedLockout};
  struct Case {
    ServedRequest request;
    const char* line;
  };
  // The level follows the status: 200 gives info, 429 warning and 500 error. Without notes the
  // route is a dash.
  const Case cases[] = {
      {{"GET", "/api/v1/vaults?x=1", 200, std::chrono::microseconds(1234), "203.0.113.7", &account},
       R"({"time":"2023-11-14T22:13:20Z","level":"info","client":"203.0.113.7","method":"GET",)"
       R"("route":"/api/v1/vaults","path":"/api/v1/vaults","status":200,"duration_ms":1.234,"account":"ACCOUNT1"})"},
      {{"GET", "/api/v2/auth/a%40b.example/A3/KEYID/DEVICE", 429, std::chrono::microseconds(5), "::1", &lockout},
       R"({"time":"2023-11-14T22:13:20Z","level":"warning","client":"::1","method":"GET",)"
       R"("route":"/api/v2/auth/{email}","path":"/api/v2/auth/*/*/*/*","status":429,"duration_ms":0.005,)"
       R"("signin_failure":"lockout"})"},
      {{"", "", 500, std::chrono::microseconds(0), ""},
       R"({"time":"2023-11-14T22:13:20Z","level":"error","client":"-","method":"-","route":"-","path":"-","status":500,)"
       R"("duration_ms":0.000})"},
  };
  for (const Case& c : cases) EXPECT_EQ(json(c.request), std::string(c.line) + "\n");
  // The line break becomes a space, so a message cannot spread over two log lines.
  EXPECT_EQ(MessageLogLine(when, "info", "reloaded\nthe key", LogFormat::kJSON),
            R"({"time":"2023-11-14T22:13:20Z","level":"info","message":"reloaded the key"})" "\n");
  EXPECT_EQ(MessageLogLine(when, "info", "reloaded", LogFormat::kText), "qzd: reloaded\n");
  EXPECT_EQ(ParseLogFormat("json").value_or(LogFormat::kText), LogFormat::kJSON);
  EXPECT_FALSE(ParseLogFormat("JSON"));
}

TEST(RequestLogTest, PathCannotForgeLines) {
  // The newline, the space and the three bytes from 0x7f on each become one question mark. The
  // real query is cut, so none of the marks left in the result starts one.
  EXPECT_EQ(LoggedPath("/a\nb c\x7f\xc3\xa9?q=1#f"), "/a?b?c???");
  EXPECT_EQ(LoggedPath("/x#frag"), "/x");
}

TEST(RequestLogTest, PathNamesNoAccountOrDevice) {
  struct Case {
    const char* target;
    const char* logged;
  };
  // Each masked segment becomes one star, so the depth of the path stays visible. Escapes are
  // decoded only to compare with the routes and are logged as written: %61uth means auth and
  // matches, %41uth means Auth and does not.
  const Case cases[] = {
      {"/api/v2/auth/a%40b.example/A3/KEYID/DEVICE", "/api/v2/auth/*/*/*/*"},
      {"/api/v2/auth/a@b.example/A3/KEYID/DEVICE/more?q", "/api/v2/auth/*/*/*/*/*"},
      {"/api/v2/auth/verify", "/api/v2/auth/verify"},
      {"/api/v1/device/q4exbxlbfpzjzc7ynb5xxvbb5a/reauthorize", "/api/v1/device/*/reauthorize"},
      {"/api/v1/device", "/api/v1/device"},
      {"/api/v1/x/someone%40example.com/y", "/api/v1/x/*/y"},
      {"/check/1/0/CLI/en/030001/N", "/check/1/0/CLI/en/030001/N"},
      // Escaped spellings of the routes are routed alike, and masked alike.
      {"/api/v2/%61uth/robin%2Bx%40b.example/A3/KEYID/DEVICE", "/api/v2/%61uth/*/*/*/*"},
      {"/api/v2/%41uth/robin/A3/KEYID/DEVICE", "/api/v2/%41uth/robin/A3/KEYID/DEVICE"},  // not a route
      {"/api/%76%32/auth/someone/A3/KEYID/DEVICE/USER", "/api/%76%32/auth/*/*/*/*/*"},
      {"/api/v1/devic%65/q4exbxlbfpzjzc7ynb5xxvbb5a/reauthoriz%65", "/api/v1/devic%65/*/reauthoriz%65"},
      {"/api/v2/auth/a%4/A3/KEYID/DEVICE", "/api/v2/auth/*/*/*/*"},  // refused, still masked
  };
  for (const auto& c : cases) EXPECT_EQ(LoggedPath(c.target), c.logged) << c.target;
}

TEST(ListenAddressTest, ParsesHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  // Port 0 is accepted and 65536 is one too many. The brackets around an IPv6 host are not part of
  // the result.
  const Case cases[] = {
      {"127.0.0.1:0", true, "127.0.0.1", 0},     {"localhost:8080", true, "localhost", 8080},
      {"[::1]:443", true, "::1", 443},           {"127.0.0.1", false, "", 0},
      {":80", false, "", 0},                     {"h:65536", false, "", 0},
      {"h:-1", false, "", 0},                    {"h:8x", false, "", 0},
  };
  for (const auto& c : cases) {
    auto a = ParseListenAddress(c.text);
    ASSERT_EQ(a.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
  }
}

}  // namespace
}  // namespace qz::qzd::http
