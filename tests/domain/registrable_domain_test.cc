#include "qz/domain/registrable_domain.h"

#include <gtest/gtest.h>

namespace qz::domain {
namespace {

TEST(RegistrableDomain, CutsHostsToTheirRegisteredPart) {
  const struct {
    const char* address;
    const char* domain;
  } cases[] = {
      {"https://www.shop.example.co.uk/login?next=/", "example.co.uk"},  // two-label suffix
      {"HTTPS://Login.Example.COM", "example.com"},                       // lower-cased first
      {"example.com", "example.com"},                                     // no scheme
      {"example.com:8443/path", "example.com"},                           // port
      {"https://a.b.example.org?x", "example.org"},                       // query right after the host
      {"https://foo.bar.notalistedtld/", "bar.notalistedtld"},            // unlisted suffix: last two labels
      {"https://localhost:3000/", "localhost"},                           // one label stays whole
      {"https://co.uk/", "co.uk"},                                        // a public suffix stays whole
      {"http://192.168.10.1:8080/admin", "192.168.10.1"},                 // IPv4 address stays whole
      {"svn+ssh://host.example.com/repo", ""},                            // "+" is no scheme letter
      {"1http://example.com", ""},                                        // a scheme begins with a letter
      {"git.v2-x://repo.example.net", "example.net"},                     // points, digits and "-" are
      {"example.com/redirect?to=https://other.org", "example.com"},      // "://" past the host is no scheme
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistrableDomain(c.address), c.domain) << c.address;
}

}  // namespace
}  // namespace qz::domain
