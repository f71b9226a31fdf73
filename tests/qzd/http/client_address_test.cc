#include "qzd/http/client_address.h"

#include <gtest/gtest.h>

namespace qz::qzd::http {
namespace {

TEST(ClientAddressTest, TakesTheRightmostUntrustedForwardedEntryFromATrustedProxyOnly) {
  auto proxies = ParseNetworks("10.0.0.0/8, 192.0.2.1,2001:db8::/32");
  ASSERT_TRUE(proxies) << proxies.error().Text();
  struct Case {
    const char* peer;
    const char* forwarded;  // none when null
    const char* client;
  };
  const Case cases[] = {
      {"10.1.2.3", "203.0.113.7", "203.0.113.7"},
      // What the client wrote itself is left of what the proxies appended.
      {"10.1.2.3", "198.51.100.1, 203.0.113.7", "203.0.113.7"},
      {"10.1.2.3", "198.51.100.1, 203.0.113.7, 10.9.9.9", "203.0.113.7"},
      {"192.0.2.1", "2001:db8::5, 203.0.113.8", "203.0.113.8"},
      {"::ffff:10.1.2.3", "203.0.113.7", "203.0.113.7"},
      // Only proxies: the one farthest out.
      {"10.1.2.3", "10.0.0.1, 10.0.0.2", "10.0.0.1"},
      // From anyone else the header is the client's own word.
      {"198.51.100.9", "203.0.113.7", "198.51.100.9"},
      {"192.0.2.2", "203.0.113.7", "192.0.2.2"},
      {"10.1.2.3", nullptr, "10.1.2.3"},
      // No address: nothing from it is believed.
      {"10.1.2.3", "203.0.113.7, forged\nline", "10.1.2.3"},
      {"10.1.2.3", "", "10.1.2.3"},
      {"10.1.2.3", "unknown, 10.0.0.1", "10.0.0.1"},
  };
  for (const Case& c : cases) {
    api::Request request;
    if (c.forwarded) request.headers["X-Forwarded-For"] = c.forwarded;
    EXPECT_EQ(ClientAddress(c.peer, request, *proxies), c.client) << c.peer << " " << (c.forwarded ? c.forwarded : "");
    EXPECT_EQ(ClientAddress(c.peer, request, {}), c.peer);
  }
}

TEST(ClientAddressTest, NetworksMustBeAddressesWithAPrefixThatFits) {
  for (const char* bad : {"", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/x", "example.com", "10.0.0.0/8,"})
    EXPECT_FALSE(ParseNetworks(bad)) << bad;
  auto networks = ParseNetworks("0.0.0.0/0");
  ASSERT_TRUE(networks);
  EXPECT_TRUE(InNetworks("203.0.113.7", *networks));
  EXPECT_FALSE(InNetworks("::1", *networks));
}

}  // namespace
}  // namespace qz::qzd::http
