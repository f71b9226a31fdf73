// The qzd process itself: its address line, request log, clean stops, an
// upload refused from its head, usage errors and TLS.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "qzd/http/peer.h"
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
    EXPECT_TRUE(std::regex_match(server.URL(), std::regex("http://127\\.0\\.0\\.1:[0-9]+"))) << server.URL();
    Client client(server.URL());
    EXPECT_EQ(client.Send("GET", "/check/1/0/CLI/en/030001/N").status, 200);
    EXPECT_EQ(server.Stop(signal), 0) << strsignal(signal) << "\n" << server.Stderr();
  }
}

TEST(QzdServeTest, LogsOneLinePerRequestWithoutSecrets) {
  QzdServer server;
  ASSERT_TRUE(server.Start());
  Client client(server.URL());
  auto s = client.SignIn(server.Owner().email, server.Owner().password, server.Owner().secretKey);
  ASSERT_EQ(s.verify.status, 200);
  EXPECT_EQ(client.SessionRequest(s.session, "GET", "/api/v1/account/keysets?x=secret-query").status, 200);
  ASSERT_EQ(server.Stop(SIGTERM), 0);

  std::string log = server.Stderr();
  std::regex line("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z 127\\.0\\.0\\.1 (GET|POST|PUT) /[^ ?]* [0-9]{3} [0-9]+\\.[0-9]{3}ms");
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

TEST(QzdServeTest, RepliesAreWholeJSONWhateverTheRequestAsks) {
  QzdServer server;
  ASSERT_TRUE(server.Start());
  Client client(server.URL());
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

// A stranger's upload is refused from its head: the refusal comes while
// the announced body is still on its way, and nothing of it is written.
TEST(QzdServeTest, AnUploadWithoutASessionIsRefusedBeforeItsBody) {
  QzdServer server;
  ASSERT_TRUE(server.Start());
  qzd::http::Peer peer(std::stoi(server.URL().substr(server.URL().rfind(':') + 1)));
  ASSERT_TRUE(peer.Send("POST /api/v2/file HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
                        "Content-Length: 4000000000\r\n\r\n" +
                        std::string(1 << 20, 'x')));
  std::string reply = peer.ReadReply();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 401 ")) << reply;
  EXPECT_TRUE(std::filesystem::is_empty(server.DbPath() + ".files/incoming"));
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
  // A database that does not answer, and one without the key that seals
  // its secrets: one line, without the password.
  struct PostgresCase {
    std::vector<std::string> keyFile;
    const char* message;
  };
  for (const PostgresCase& c :
       {PostgresCase{{"--key-file", dir.path() + "/qzd.key"}, "qzd: postgres: cannot connect: "},
        PostgresCase{{}, "qzd: --db with a PostgreSQL server needs --key-file FILE: "}}) {
    std::vector<std::string> args{"serve", "--listen", "127.0.0.1:0", "--db", "postgres://qzd:s3cret@127.0.0.1:1/qzd",
                                  "--files", dir.path()};
    args.insert(args.end(), c.keyFile.begin(), c.keyFile.end());
    RunResult postgres = testing::Run(testing::QzdBinary(), args);
    EXPECT_EQ(postgres.status, 1);
    EXPECT_TRUE(postgres.err.starts_with(c.message)) << postgres.err;
    EXPECT_EQ(postgres.err.find('\n'), postgres.err.size() - 1) << postgres.err;
    EXPECT_EQ(postgres.err.find("s3cret"), std::string::npos) << postgres.err;
  }
  RunResult badTLS = testing::Run(testing::QzdBinary(), {"serve", "--listen", "127.0.0.1:0", "--db", "sqlite:" + dir.path() + "/d",
                                                "--tls-cert", dir.path() + "/none.pem", "--tls-key", dir.path() + "/none.key"});
  EXPECT_EQ(badTLS.status, 1);
  EXPECT_EQ(badTLS.err, "qzd: cannot use the TLS certificate and key\n");
  // An upload that the limit allows must fit in the space of uploads at once.
  RunResult smallSpool = testing::Run(testing::QzdBinary(), {"serve", "--listen", "127.0.0.1:0", "--db",
                                                             "sqlite:" + dir.path() + "/d", "--max-upload-bytes",
                                                             "2000", "--max-spool-bytes", "1999"});
  EXPECT_EQ(smallSpool.status, 1);
  EXPECT_EQ(smallSpool.err, "qzd: --max-spool-bytes must be at least the largest upload (--max-upload-bytes, 2000)\n");
}

TEST(QzdServeTest, ServesHTTPSWithASelfSignedCertificate) {
  testing::TempDir certs;
  std::string cert = certs.path() + "/cert.pem", key = certs.path() + "/key.pem";
  ASSERT_TRUE(testing::WriteSelfSignedCertificate(cert, key));
  testing::QzdOptions options;
  options.tlsCert = cert;
  options.tlsKey = key;
  options.serveArgs = {"--update-version", "0.4", "--update-url", "https://downloads.example/qz"};
  QzdServer server(options);
  ASSERT_TRUE(server.Start());
  ASSERT_EQ(server.URL().rfind("https://127.0.0.1:", 0), 0u) << server.URL();

  Client client(server.URL(), cert);  // verifies the certificate
  auto s = client.SignIn(server.Owner().email, server.Owner().password, server.Owner().secretKey);
  ASSERT_EQ(s.verify.status, 200) << s.verify.body;
  EXPECT_EQ(client.SessionRequest(s.session, "GET", "/api/v1/account/keysets").status, 200);
  EXPECT_EQ(client.Send("GET", "/check/1/0/CLI/en/030001/N").body,
            R"({"available":"1","version":"0.4","relnotes":"qz 0.4 is available.","sources":[{"name":"qzd","url":"https://downloads.example/qz"}]})");
  // Plain HTTP to the TLS port gets nowhere.
  Client plain("http://" + server.URL().substr(8));
  EXPECT_NE(plain.Send("GET", "/check/1/0/CLI/en/030001/N").status, 200);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace qz::qzdtest
