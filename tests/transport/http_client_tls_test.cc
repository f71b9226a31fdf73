#include <gtest/gtest.h>

#include <cstdlib>

#include "qz/transport/http_client.h"
#include "support/process.h"
#include "transport/http_test_server.h"

namespace qz::transport {
namespace {

using testing::MakeCertificate;
using testing::OkResponse;
using testing::ReceivedRequest;
using testing::Respond;
using testing::ServerConnection;
using testing::TestServer;
using testing::URL;

// Points SSL_CERT_FILE at a bundle holding the PEM for the test's lifetime.
class TrustedBundle {
 public:
  explicit TrustedBundle(const std::string& pem) {
    path_ = dir_.path() + "/ca.pem";
    qz::testing::WriteFile(path_, pem);
    const char* old = std::getenv("SSL_CERT_FILE");
    if (old) old_ = old;
    setenv("SSL_CERT_FILE", path_.c_str(), 1);
  }
  ~TrustedBundle() {
    if (old_)
      setenv("SSL_CERT_FILE", old_->c_str(), 1);
    else
      unsetenv("SSL_CERT_FILE");
  }

 private:
  qz::testing::TempDir dir_;
  std::string path_;
  std::optional<std::string> old_;
};

// Answers with the server name the client sent (SNI), or "-" for none.
TestServer::Handler echoServerName() {
  return [](ServerConnection& connection) {
    while (connection.ReadRequest()) {
      const char* name = SSL_get_servername(connection.ssl(), TLSEXT_NAMETYPE_host_name);
      if (!connection.Write(OkResponse(name ? name : "-"))) return;
    }
  };
}

TEST(HTTPClientTLS, RefusesAnUntrustedCertificateByDefault) {
  auto certificate = MakeCertificate("DNS:localhost,IP:127.0.0.1");
  TestServer server(echoServerName(), certificate->server);
  HTTPClient client(ProxySettings{});
  std::string url = "https://localhost:" + std::to_string(server.port()) + "/";
  auto response = client.Do({.method = "GET", .url = URL(url)});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().Text(), "Get \"" + url +
                                         "\": tls: failed to verify certificate for localhost: "
                                         "self-signed certificate");
}

TEST(HTTPClientTLS, TrustsTheCertificateNamedBySslCertFile) {
  auto certificate = MakeCertificate("DNS:localhost,IP:127.0.0.1");
  TestServer server(echoServerName(), certificate->server);
  TrustedBundle trusted(certificate->pem);
  HTTPClient client(ProxySettings{});
  struct Case {
    std::string host, serverName;
  };
  // Names are sent as SNI and checked against DNS entries; addresses are
  // checked against IP entries and never sent as SNI.
  const Case cases[] = {{"localhost", "localhost"}, {"LocalHost", "LocalHost"}, {"127.0.0.1", "-"}};
  for (const auto& c : cases) {
    for (int i = 0; i < 2; ++i) {
      auto response = client.Do(
          {.method = "GET", .url = URL("https://" + c.host + ":" + std::to_string(server.port()) + "/")});
      ASSERT_TRUE(response.has_value()) << c.host << ": " << response.error().Text();
      EXPECT_EQ(response->body, c.serverName);
    }
  }
  EXPECT_EQ(server.connections(), 3);  // one kept-alive connection per host
}

TEST(HTTPClientTLS, RefusesACertificateForAnotherName) {
  auto certificate = MakeCertificate("DNS:other.example,IP:10.1.2.3,DNS:*.localhost");
  TestServer server(echoServerName(), certificate->server);
  TrustedBundle trusted(certificate->pem);
  HTTPClient client(ProxySettings{});
  struct Case {
    std::string host, error;
  };
  const Case cases[] = {
      {"localhost", "tls: failed to verify certificate for localhost: hostname mismatch"},
      {"127.0.0.1", "tls: failed to verify certificate for 127.0.0.1: IP address mismatch"},
  };
  for (const auto& c : cases) {
    std::string url = "https://" + c.host + ":" + std::to_string(server.port()) + "/";
    auto response = client.Do({.method = "GET", .url = URL(url)});
    ASSERT_FALSE(response.has_value()) << c.host;
    EXPECT_EQ(response.error().Text(), "Get \"" + url + "\": " + c.error);
  }
}

TEST(HTTPClientTLS, RefusesAPlainServer) {
  // Answers whatever arrives with a plain-text error, as HTTP servers do.
  TestServer server([](ServerConnection& connection) {
    char buffer[512];
    if (connection.ReadSome(buffer, sizeof buffer) > 0)
      connection.Write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
  });
  HTTPClient client(ProxySettings{});
  std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  auto response = client.Do({.method = "GET", .url = URL(url)});
  ASSERT_FALSE(response.has_value());
  EXPECT_TRUE(response.error().Text().starts_with("Get \"" + url + "\": tls: handshake: "))
      << response.error().Text();
}

TEST(HTTPClientTLS, ResendsOnlyAGetWhenAKeptConnectionDiesAfterTheRequest) {
  auto certificate = MakeCertificate("IP:127.0.0.1");
  TrustedBundle trusted(certificate->pem);
  for (std::string method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    std::atomic<int> seen = 0;
    TestServer server(
        [&](ServerConnection& connection) {
          bool first = seen == 0;
          while (auto request = connection.ReadRequest()) {
            ++seen;
            if (first && seen == 2) return;
            connection.Write(OkResponse(request->body));
          }
        },
        certificate->server);
    HTTPClient client(ProxySettings{});
    std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    ASSERT_TRUE(client.Do({.method = "GET", .url = URL(url), .body = "1"}));
    auto response = client.Do({.method = method, .url = URL(url), .body = "2"});
    EXPECT_EQ(response.has_value(), method == "GET");
    if (response) {
      EXPECT_EQ(response->body, "2");
    }
    EXPECT_EQ(seen, method == "GET" ? 3 : 2);
    EXPECT_EQ(server.connections(), method == "GET" ? 2 : 1);
  }
}

TEST(HTTPClientTLS, SurvivesAPeerThatStopsReading) {
  // OpenSSL writes to the socket without MSG_NOSIGNAL: SIGPIPE must not end
  // the process.
  auto certificate = MakeCertificate("IP:127.0.0.1");
  TestServer server([](ServerConnection&) {}, certificate->server);
  TrustedBundle trusted(certificate->pem);
  HTTPClient client(ProxySettings{});
  std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  auto response = client.Do({.method = "PUT", .url = URL(url), .body = std::string(32 << 20, 'x')});
  EXPECT_FALSE(response.has_value());
}

}  // namespace
}  // namespace qz::transport
