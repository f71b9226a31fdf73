// The request log as an operator reads it: the client's address, from a
// trusted reverse proxy's X-Forwarded-For only, and the JSON form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "qzd_test_client.h"
#include "support/qzd_fixture.h"

namespace qz::qzdtest {
namespace {

using testing::QzdOptions;
using testing::QzdServer;

// Checks the server's request log by starting a real server with chosen arguments, sending it
// requests, stopping it and reading what it wrote to standard error. The text form is searched
// with a regular expression for the client address, while the JSON form is split into lines and
// parsed one by one. Each case has a server of its own, so one case's log lines cannot satisfy
// another's.
constexpr char kUpdateCheck[] = "/check/1/0/CLI/en/030001/N";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The client address of the server's log line for the update check.
std::string loggedClient(const std::string& log) {
  std::smatch m;
  // Captures the second field of a line shaped "X ADDRESS GET /check/... 200 ". A refused update
  // check does not match, and the caller then compares against "none".
  static const std::regex line(R"(\S+ (\S+) GET /check/\S+ 200 )");
  return std::regex_search(log, m, line) ? m[1].str() : "none";
}

TEST(QzdLogTest, TheClientAddressComesFromATrustedProxyOnly) {
  struct Case {
    std::vector<std::string> serveArgs;
    const char* client;
  };
  const Case cases[] = {
      {{}, "127.0.0.1"},
      {{"--trusted-proxy=192.0.2.0/24"}, "127.0.0.1"},
      {{"--trusted-proxy=192.0.2.0/24,127.0.0.1"}, "203.0.113.7"},
      {{"--trusted-proxy", "127.0.0.0/8,::1"}, "203.0.113.7"},
  };
  for (const Case& c : cases) {
    QzdOptions options;
    options.serveArgs = c.serveArgs;
    QzdServer server(options);
    ASSERT_TRUE(server.Start());
    Client client(server.URL());
    // The client's own entry, then the one a proxy appended.
    EXPECT_EQ(client.Send("GET", kUpdateCheck, "", {{"X-Forwarded-For", "198.51.100.1, 203.0.113.7"}}).status, 200);
    ASSERT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_EQ(loggedClient(server.Stderr()), c.client) << server.Stderr();
  }
}

TEST(QzdLogTest, ABadTrustedProxyOrLogFormatIsRefused) {
  struct Case {
    std::vector<std::string> serveArgs;
    const char* err;
  };
  // An IPv4 prefix has at most 32 bits, so /33 is out of range.
  const Case cases[] = {
      {{"--trusted-proxy=10.0.0.0/33"}, "qzd: --trusted-proxy: \"10.0.0.0/33\" is not an address or a network (ADDRESS/BITS)\n"},
      {{"--log-format=xml"}, "qzd: --log-format must be text or json\n"},
  };
  for (const Case& c : cases) {
    QzdOptions options;
    options.serveArgs = c.serveArgs;
    QzdServer server(options);
    EXPECT_FALSE(server.Start());
    EXPECT_EQ(server.Stderr(), c.err);
  }
}

TEST(QzdLogTest, JSONLogIsOneObjectALineWithoutSecrets) {
  QzdOptions options;
  options.serveArgs = {"--log-format=json"};
  QzdServer server(options);
  ASSERT_TRUE(server.Start());
  Client client(server.URL());
  auto s = client.SignIn(server.Owner().email, server.Owner().password, server.Owner().secretKey);
  ASSERT_EQ(s.verify.status, 200);
  EXPECT_EQ(client.SessionRequest(s.session, "GET", "/api/v1/account/keysets").status, 200);
  auto wrong = client.SignIn(server.Owner().email, "wrong password", server.Owner().secretKey);
  EXPECT_EQ(wrong.verify.status, 401);
  ASSERT_EQ(server.Stop(SIGTERM), 0);

  std::string log = server.Stderr();
  std::vector<nlohmann::json> objects;
  for (const std::string& line : lines(log)) {
    // With exceptions off, a malformed line gives a discarded value, which is not an object, so
    // the assertion prints the line instead of throwing.
    auto object = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(object.is_object()) << line;
    objects.push_back(object);
  }
  // Guards the fixed index 5 and back() below. The index depends on exactly five records coming
  // before the key sets request; logging one more or one fewer there means changing it.
  ASSERT_GE(objects.size(), 8u);
  const nlohmann::json& keySets = objects[5];
  EXPECT_EQ(keySets["route"], "/api/v1/account/keysets");
  EXPECT_EQ(keySets["status"], 200);
  EXPECT_EQ(keySets["level"], "info");
  EXPECT_EQ(keySets["client"], "127.0.0.1");
  EXPECT_EQ(keySets["account"], server.Owner().accountUUID);
  EXPECT_TRUE(keySets["duration_ms"].is_number());
  EXPECT_TRUE(std::regex_match(keySets["time"].get<std::string>(),
                               std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
  // The wrong password is the last request sent, so this also requires that shutdown logs nothing
  // after it.
  const nlohmann::json& failed = objects.back();
  EXPECT_EQ(failed["status"], 401);
  EXPECT_EQ(failed["level"], "warning");
  EXPECT_EQ(failed["signin_failure"], "password");
  EXPECT_FALSE(failed.contains("account"));
  // Searches the raw text, so a leak in any field counts. The last entry is the percent-encoded
  // spelling of an address, which a search for the plain one would miss.
  for (const std::string& secret : {s.session.id, server.Owner().password, server.Owner().secretKey,
                                    server.Owner().email, std::string("owner%40example.com")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace qz::qzdtest
