// The qzd process itself: its address line, request log, clean stops,
// usage errors and TLS.
#include <gtest/gtest.h>

#include <regex>

#include "qzd_test_client.h"
#include "support/qzd_fixture.h"

namespace qz::qzdtest {
namespace {

using testing::QzdServer;
using testing::RunResult;

TEST(QzdServeTest, StopsCleanlyOnSigtermAndSigint) {
  for (int signal : {SIGTERM, SIGINT}) {
    QzdServer server;
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(std::regex_match(server.Url(), std::regex("http://127\\.0\\.0\\.1:[0-9]+"))) << server.Url();
    Client client(server.Url());
    EXPECT_EQ(client.Send("GET", "/check/1/0/CLI/en/030001/N").status, 200);
    EXPECT_EQ(server.Stop(signal), 0) << strsignal(signal) << "\n" << server.Stderr();
  }
}

TEST(QzdServeTest, LogsOneLinePerRequestWithoutSecrets) {
  QzdServer server;
  ASSERT_TRUE(server.Start());
  Client client(server.Url());
  auto s = client.SignIn(server.Owner().email, server.Owner().password, server.Owner().secretKey);
  ASSERT_EQ(s.verify.status, 200);
  EXPECT_EQ(client.SessionRequest(s.session, "GET", "/api/v1/account/keysets?x=secret-query").status, 200);
  ASSERT_EQ(server.Stop(SIGTERM), 0);

  std::string log = server.Stderr();
  std::regex line("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z (GET|POST|PUT) /[^ ?]* [0-9]{3} [0-9]+\\.[0-9]{3}ms");
  std::istringstream lines(log);
  std::string text;
  int count = 0;
  while (std::getline(lines, text)) {
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    ++count;
  }
  EXPECT_EQ(count, 6);  // lookup, device registration, lookup, SRP exchange, verification, key sets
  auto key = crypto::FindAccountKey(server.Owner().secretKey);
  ASSERT_TRUE(key);
  for (const std::string& secret : {s.session.id, server.Owner().password, server.Owner().secretKey,
                                    std::string("secret-query"), std::string("userA"), std::string("X-Quillbrae"),
                                    server.Owner().email, std::string("owner%40example.com"), (*key)->UUID(),
                                    std::string(kDevice)})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(QzdServeTest, RepliesAreWholeJsonWhateverTheRequestAsks) {
  QzdServer server;
  ASSERT_TRUE(server.Start());
  Client client(server.Url());
  const std::string update = "/check/1/0/CLI/en/030001/N";
  std::string whole = client.Send("GET", update).body;
  ASSERT_TRUE(nlohmann::json::accept(whole)) << whole;

  struct Case {
    const char* name;
    Reply reply;
    int status;
  };
  const Case cases[] = {
      // Range headers would cut the reply (or empty it, or split it into parts).
      {"one range", client.Send("GET", update, "", {{"Range", "bytes=0-5"}}), 200},
      {"range past the end", client.Send("GET", update, "", {{"Range", "bytes=9999-"}}), 200},
      {"many ranges", client.Send("GET", update, "", {{"Range", "bytes=0-1,3-4,0-"}}), 200},
      {"range on an error", client.Send("GET", "/nothing", "", {{"Range", "bytes=0-5"}}), 404},
      // A body far beyond any sign-in request is refused unread.
      {"two megabytes", client.Send("POST", "/api/v1/auth", std::string(2 << 20, ' ')), 413},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reply.status, c.status) << c.name;
    auto body = Parse(c.reply);
    if (c.status == 200) {
      EXPECT_EQ(c.reply.body, whole) << c.name;
    } else {
      EXPECT_TRUE(body.is_object() && body.contains("errorCode") && body.contains("errorMessage"))
          << c.name << ": " << c.reply.body;
    }
  }
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(QzdServeTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, ""},
      {{"launch"}, "qzd: unknown verb launch\n"},
      {{"serve", "--db", "sqlite:/tmp/x"}, "qzd: --listen is required\n"},
      {{"serve", "--listen", "127.0.0.1:0", "--db", "sqlite:/tmp/x", "--verbose"}, "qzd: unknown flag --verbose\n"},
      {{"account", "create", "--db", "sqlite:/tmp/x"}, "qzd: --email is required\n"},
  };
  for (const auto& c : cases) {
    RunResult r = testing::Run(testing::QzdBinary(), c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

TEST(QzdServeTest, OperationalErrorsExitWithOne) {
  testing::TempDir dir;
  // A database that does not answer: one line, without the password.
  RunResult postgres = testing::Run(testing::QzdBinary(), {"serve", "--listen", "127.0.0.1:0", "--db",
                                                           "postgres://qzd:s3cret@127.0.0.1:1/qzd", "--files", dir.path()});
  EXPECT_EQ(postgres.status, 1);
  EXPECT_TRUE(postgres.err.starts_with("qzd: postgres: cannot connect: ")) << postgres.err;
  EXPECT_EQ(postgres.err.find('\n'), postgres.err.size() - 1) << postgres.err;
  EXPECT_EQ(postgres.err.find("s3cret"), std::string::npos) << postgres.err;
  RunResult badTls = testing::Run(testing::QzdBinary(), {"serve", "--listen", "127.0.0.1:0", "--db", "sqlite:" + dir.path() + "/d",
                                                "--tls-cert", dir.path() + "/none.pem", "--tls-key", dir.path() + "/none.key"});
  EXPECT_EQ(badTls.status, 1);
  EXPECT_EQ(badTls.err, "qzd: cannot use the TLS certificate and key\n");
}

TEST(QzdServeTest, ServesHttpsWithASelfSignedCertificate) {
  testing::TempDir certs;
  std::string cert = certs.path() + "/cert.pem", key = certs.path() + "/key.pem";
  ASSERT_TRUE(testing::WriteSelfSignedCertificate(cert, key));
  testing::QzdOptions options;
  options.tlsCert = cert;
  options.tlsKey = key;
  options.serveArgs = {"--update-version", "0.4", "--update-url", "https://downloads.example/qz"};
  QzdServer server(options);
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(server.Url().rfind("https://127.0.0.1:", 0), 0u) << server.Url();

  Client client(server.Url(), cert);  // verifies the certificate
  auto s = client.SignIn(server.Owner().email, server.Owner().password, server.Owner().secretKey);
  ASSERT_EQ(s.verify.status, 200) << s.verify.body;
  EXPECT_EQ(client.SessionRequest(s.session, "GET", "/api/v1/account/keysets").status, 200);
  EXPECT_EQ(client.Send("GET", "/check/1/0/CLI/en/030001/N").body,
            R"({"available":"1","version":"0.4","relnotes":"qz 0.4 is available.","sources":[{"name":"qzd","url":"https://downloads.example/qz"}]})");
  // Plain HTTP to the TLS port gets nowhere.
  Client plain("http://" + server.Url().substr(8));
  EXPECT_NE(plain.Send("GET", "/check/1/0/CLI/en/030001/N").status, 200);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace qz::qzdtest
