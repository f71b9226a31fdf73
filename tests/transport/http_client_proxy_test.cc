#include <gtest/gtest.h>

#include <cstdlib>

#include "qz/transport/http_client.h"
#include "qz/transport/http_proxy.h"
#include "support/process.h"
#include "transport/http_test_server.h"

namespace qz::transport {
namespace {

using testing::OkResponse;
using testing::ReceivedRequest;
using testing::Respond;
using testing::TestProxy;
using testing::TestServer;
using testing::URL;

TEST(NoProxy, MatchesHostsAsTheListSays) {
  struct Case {
    std::string noProxy, host;
    uint16_t port;
    bool matches;
  };
  const Case cases[] = {
      {"", "example.com", 443, false},
      {"*", "example.com", 443, true},
      {"a.org, *", "example.com", 443, true},
      {"example.com", "example.com", 443, true},
      {"example.com", "EXAMPLE.com", 443, true},
      {"Example.COM", "example.com", 443, true},
      {"example.com", "api.example.com", 443, true},
      {"example.com", "a.b.example.com", 443, true},
      {"example.com", "badexample.com", 443, false},
      {"example.com", "example.com.evil.org", 443, false},
      {".example.com", "example.com", 443, true},
      {".example.com", "api.example.com", 443, true},
      {"example.com.", "api.example.com", 443, true},
      {"example.com", "example.com.", 443, true},
      {"other.org,example.com", "api.example.com", 443, true},
      {" other.org , example.com ", "example.com", 443, true},
      {"other.org", "example.com", 443, false},
      {"example.com:8443", "example.com", 8443, true},
      {"example.com:8443", "example.com", 443, false},
      {"example.com:8443", "api.example.com", 8443, true},
      {"example.com:bad", "example.com", 443, false},
      {"com", "example.com", 443, true},
      {"localhost", "localhost", 80, true},
      {"localhost", "127.0.0.1", 80, false},
      {"127.0.0.1", "127.0.0.1", 8080, true},
      {"127.0.0.1:8080", "127.0.0.1", 8080, true},
      {"127.0.0.1:8080", "127.0.0.1", 9090, false},
      {"0.0.1", "127.0.0.1", 80, false},
      {"10.0.0.1", "127.0.0.1", 80, false},
      {"::1", "::1", 443, true},
      {"[::1]", "::1", 443, true},
      {"[::1]:8443", "::1", 8443, true},
      {"[::1]:8443", "::1", 443, false},
      {"::1", "[::1]", 443, true},
      {",,", "example.com", 443, false},
      {".", "example.com", 443, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NoProxyMatches(c.noProxy, c.host, c.port), c.matches)
        << "no_proxy=\"" << c.noProxy << "\" host=" << c.host << " port=" << c.port;
}

TEST(ProxyURL, ParsesTheUsualForms) {
  struct Case {
    std::string text, host;
    uint16_t port;
    std::optional<std::string> authorization;
  };
  const Case cases[] = {
      {"proxy.local:3128", "proxy.local", 3128, std::nullopt},
      {"http://proxy.local:3128", "proxy.local", 3128, std::nullopt},
      {"http://proxy.local:3128/", "proxy.local", 3128, std::nullopt},
      {"HTTP://proxy.local", "proxy.local", 80, std::nullopt},
      {"http://[::1]:3128", "::1", 3128, std::nullopt},
      {"10.0.0.1:8080", "10.0.0.1", 8080, std::nullopt},
      // base64("user:pass") and base64("us er:p@ss:x")
      {"http://user:pass@proxy:8080", "proxy", 8080, "Basic dXNlcjpwYXNz"},
      {"http://us%20er:p%40ss:x@proxy:8080", "proxy", 8080, "Basic dXMgZXI6cEBzczp4"},
      {"http://user@proxy:8080", "proxy", 8080, "Basic dXNlcjo="},
  };
  for (const auto& c : cases) {
    auto proxy = ParseProxyURL(c.text);
    ASSERT_TRUE(proxy.has_value()) << c.text << ": " << proxy.error().Text();
    EXPECT_EQ(proxy->host, c.host) << c.text;
    EXPECT_EQ(proxy->port, c.port) << c.text;
    EXPECT_EQ(proxy->authorization, c.authorization) << c.text;
  }
}

TEST(ProxyURL, RefusesOtherFormsWithoutRepeatingCredentials) {
  const std::string cases[] = {
      "https://user:secret@proxy:443", "socks5://proxy:1080", "http://user:secret@proxy:99999",
      "http://user:secret%zz@proxy:80", "http://user:secret@:80", "http://user:secret@pro xy:80",
  };
  for (const auto& c : cases) {
    auto proxy = ParseProxyURL(c);
    ASSERT_FALSE(proxy.has_value()) << c;
    EXPECT_EQ(proxy.error().Text().find("secret"), std::string::npos) << proxy.error().Text();
  }
}

TEST(ProxyFor, PicksTheProxyOfTheScheme) {
  ProxySettings settings{.httpProxy = "plain:1", .httpsProxy = "secure:2",
                         .noProxy = "direct.org"};
  struct Case {
    std::string url;
    std::optional<std::string> proxyHost;
  };
  const Case cases[] = {
      {"http://example.com/", "plain"},
      {"https://example.com/", "secure"},
      {"https://api.direct.org/", std::nullopt},
      {"http://direct.org:8080/", std::nullopt},
  };
  for (const auto& c : cases) {
    auto proxy = ProxyFor(settings, *ParseHTTPURL(c.url));
    ASSERT_TRUE(proxy.has_value()) << c.url;
    EXPECT_EQ(proxy->has_value() ? std::optional((*proxy)->host) : std::nullopt, c.proxyHost)
        << c.url;
  }
  auto none = ProxyFor(ProxySettings{}, *ParseHTTPURL("https://example.com/"));
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ProxySettings, ReadsTheEnvironmentLikeCurl) {
  {
    ScopedEnv env({{"http_proxy", nullptr}, {"HTTP_PROXY", "cgi-injected:1"},
                   {"https_proxy", nullptr}, {"HTTPS_PROXY", "upper:2"},
                   {"no_proxy", nullptr}, {"NO_PROXY", "upper.org"}});
    auto settings = ProxySettings::FromEnvironment();
    EXPECT_EQ(settings.httpProxy, "");  // HTTP_PROXY is never used
    EXPECT_EQ(settings.httpsProxy, "upper:2");
    EXPECT_EQ(settings.noProxy, "upper.org");
  }
  {
    ScopedEnv env({{"http_proxy", "lower:1"}, {"https_proxy", "lower:2"},
                   {"HTTPS_PROXY", "upper:2"}, {"no_proxy", "lower.org"},
                   {"NO_PROXY", "upper.org"}});
    auto settings = ProxySettings::FromEnvironment();
    EXPECT_EQ(settings.httpProxy, "lower:1");
    EXPECT_EQ(settings.httpsProxy, "lower:2");
    EXPECT_EQ(settings.noProxy, "lower.org");
  }
}

std::string proxyAt(uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

TEST(HTTPClientProxy, SendsAbsoluteFormToHTTPProxy) {
  TestProxy proxy;
  HTTPClient client(ProxySettings{.httpProxy = "http://joe:s3cret@127.0.0.1:" +
                                               std::to_string(proxy.port())});
  auto response = client.Do({.method = "GET", .url = URL("http://example.test:8080/a/b?c=d")});
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(response->body, "GET http://example.test:8080/a/b?c=d HTTP/1.1");
  auto again = client.Do({.method = "GET", .url = URL("http://example.test:8080/2")});
  ASSERT_TRUE(again.has_value()) << again.error().Text();

  auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Host"), "example.test:8080");
  EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "Basic am9lOnMzY3JldA==");
  EXPECT_EQ(proxy.connections(), 1);
}

TEST(HTTPClientProxy, TunnelsHTTPSThroughConnect) {
  auto certificate = testing::MakeCertificate("DNS:localhost");
  TestServer target(Respond([](const ReceivedRequest& request) {
                      // The tunnel hides proxy credentials from the target.
                      return OkResponse(request.Header("Proxy-Authorization").value_or("none"));
                    }),
                    certificate->server);
  ASSERT_TRUE(target.ok());
  TestProxy proxy;

  qz::testing::TempDir dir;
  std::string bundle = dir.path() + "/ca.pem";
  qz::testing::WriteFile(bundle, certificate->pem);
  ScopedEnv env({{"SSL_CERT_FILE", bundle.c_str()}});
  HTTPClient client(ProxySettings{
      .httpsProxy = "joe:s3cret@127.0.0.1:" + std::to_string(proxy.port())});
  std::string url = "https://localhost:" + std::to_string(target.port()) + "/x";
  for (int i = 0; i < 2; ++i) {
    auto response = client.Do({.method = "GET", .url = URL(url)});
    ASSERT_TRUE(response.has_value()) << response.error().Text();
    EXPECT_EQ(response->body, "none");
  }
  auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);  // one tunnel for both requests
  EXPECT_EQ(requests[0].requestLine,
            "CONNECT localhost:" + std::to_string(target.port()) + " HTTP/1.1");
  EXPECT_EQ(requests[0].Header("Host"), "localhost:" + std::to_string(target.port()));
  EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "Basic am9lOnMzY3JldA==");
  EXPECT_EQ(target.connections(), 1);
}

TEST(HTTPClientProxy, ReportsARefusedTunnel) {
  TestProxy proxy("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
  HTTPClient client(ProxySettings{.httpsProxy = proxyAt(proxy.port())});
  auto response = client.Do({.method = "GET", .url = URL("https://example.test/")});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().Text(),
            "Get \"https://example.test/\": proxyconnect: proxy refused the tunnel: 407 Proxy "
            "Authentication Required");
}

TEST(HTTPClientProxy, ReportsAnUnreachableProxy) {
  uint16_t closedPort;
  {
    TestServer server([](testing::ServerConnection&) {});
    closedPort = server.port();
  }
  HTTPClient client(ProxySettings{.httpsProxy = "http://u:s3cret@127.0.0.1:" +
                                                std::to_string(closedPort)});
  auto response = client.Do({.method = "GET", .url = URL("https://example.test/")});
  ASSERT_FALSE(response.has_value());
  EXPECT_NE(response.error().Text().find("proxyconnect tcp: dial tcp 127.0.0.1:"),
            std::string::npos)
      << response.error().Text();
  EXPECT_EQ(response.error().Text().find("s3cret"), std::string::npos);
}

TEST(HTTPClientProxy, NoProxyGoesDirect) {
  TestServer server(Respond([](const ReceivedRequest& request) {
    return OkResponse(request.requestLine);
  }));
  TestProxy proxy;
  HTTPClient client(ProxySettings{.httpProxy = proxyAt(proxy.port()),
                                  .httpsProxy = proxyAt(proxy.port()),
                                  .noProxy = "example.org,127.0.0.1"});
  auto response =
      client.Do({.method = "GET", .url = URL("http://127.0.0.1:" + std::to_string(server.port()) + "/d")});
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(response->body, "GET /d HTTP/1.1");
  EXPECT_EQ(proxy.connections(), 0);
}

}  // namespace
}  // namespace qz::transport
