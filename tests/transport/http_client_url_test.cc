#include "qz/transport/http_url.h"

#include <gtest/gtest.h>

namespace qz::transport {
namespace {

TEST(HTTPURL, SplitsValidURLs) {
  struct Case {
    std::string url, scheme, host;
    uint16_t port;
    std::string target, hostHeader;
  };
  const Case cases[] = {
      {"https://my.vantrel.com/api/v1/vaults", "https", "my.vantrel.com", 443, "/api/v1/vaults",
       "my.vantrel.com"},
      {"http://example.com", "http", "example.com", 80, "/", "example.com"},
      {"HTTP://Example.com:8080?a=b", "http", "Example.com", 8080, "/?a=b", "Example.com:8080"},
      {"https://127.0.0.1:8443/p?q=%20x#frag", "https", "127.0.0.1", 8443, "/p?q=%20x",
       "127.0.0.1:8443"},
      {"https://[::1]:9000/x", "https", "::1", 9000, "/x", "[::1]:9000"},
      {"http://[2001:db8::1]/", "http", "2001:db8::1", 80, "/", "[2001:db8::1]"},
      {"https://host:443/", "https", "host", 443, "/", "host"},
      {"http://host:/", "http", "host", 80, "/", "host"},
  };
  for (const auto& c : cases) {
    auto url = ParseHTTPURL(c.url);
    ASSERT_TRUE(url.has_value()) << c.url << ": " << url.error().Text();
    EXPECT_EQ(url->scheme, c.scheme) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->target, c.target) << c.url;
    EXPECT_EQ(url->HostHeader(), c.hostHeader) << c.url;
  }
}

TEST(HTTPURL, RefusesBrokenURLs) {
  const std::string cases[] = {
      "",
      "example.com/path",
      "ftp://example.com/",
      "https://",
      "https:///path",
      "https://host:0/",
      "https://host:65536/",
      "https://host:12a/",
      "https://[::1/",
      "https://[not-v6]/",
      "https://[::1]x/",
      "https://user:secret@host/",
      "https://host/a b",
      "https://host/a\r\nX-Injected: 1",
      "https://ho<st/",
  };
  for (const auto& c : cases) {
    auto url = ParseHTTPURL(c);
    ASSERT_FALSE(url.has_value()) << c;
    EXPECT_EQ(url.error().Text().find("secret"), std::string::npos);
  }
}

TEST(HTTPURL, QuotesURLsForErrorsWithoutPasswords) {
  EXPECT_EQ(QuoteURLForError("https://host/p?q"), "\"https://host/p?q\"");
  EXPECT_EQ(QuoteURLForError("https://user:secret@host/p"), "\"https://user:xxxxx@host/p\"");
  EXPECT_EQ(QuoteURLForError("https://h/\r\n\"x\""), "\"https://h/\\x0d\\x0a\\\"x\\\"\"");
}

TEST(HTTPURL, IPLiterals) {
  EXPECT_TRUE(IsIPLiteral("127.0.0.1"));
  EXPECT_TRUE(IsIPLiteral("::1"));
  EXPECT_FALSE(IsIPLiteral("[::1]"));
  EXPECT_FALSE(IsIPLiteral("localhost"));
  EXPECT_FALSE(IsIPLiteral("1.2.3"));
}

}  // namespace
}  // namespace qz::transport
