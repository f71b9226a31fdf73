#include "qz/client/signin/server_url.h"

#include <gtest/gtest.h>

namespace qz::client::signin {
namespace {

struct Case {
  const char* url;
  const char* change;
  const char* want;
};

TEST(ServerURLTest, NewHost) {
  for (const Case& c : {
           // Left alone, not even lower-cased: empty or invalid hosts.
           Case{"https://Team.Example.com", "", "https://Team.Example.com"},
           Case{"https://Team.Example.com", "evil.com/path", "https://Team.Example.com"},
           Case{"https://Team.Example.com", "a?b", "https://Team.Example.com"},
           Case{"https://Team.Example.com", "a#b", "https://Team.Example.com"},
           Case{"https://Team.Example.com", "user@evil.com", "https://Team.Example.com"},
           Case{"https://Team.Example.com", "a%41", "https://Team.Example.com"},
           Case{"https://Team.Example.com", "a b", "https://Team.Example.com"},
           Case{"https://Team.Example.com", "\xc3\xa9.com", "https://Team.Example.com"},
           // The host and any port of the URL are replaced; the rest is lower case.
           Case{"https://Team.Example.com", "new.example.com", "https://new.example.com"},
           Case{"https://team.example.com:444", "new.example.com", "https://new.example.com"},
           Case{"https://team.example.com", "new.example.com:8443", "https://new.example.com:8443"},
           Case{"HTTP://TEAM.EXAMPLE.COM:1", "New.Example.com:2", "http://New.Example.com:2"},
           // The port goes at the very end of the text.
           Case{"https://Team.example.com/Path", "b.example.com:3", "https://b.example.com/path:3"},
           // Brackets and port of an IPv6 literal go; the name stays.
           Case{"https://team.example.com", "[::1]:8080", "https://::1:8080"},
           // Valid but unparsable after "https://": the lower-cased URL.
           Case{"https://Team.Example.com", "a:b:c", "https://team.example.com"},
           // An URL that does not parse comes back lower-cased.
           Case{"https://Team Example.com", "new.example.com", "https://team example.com"},
       }) {
    EXPECT_EQ(TransformServerURLWithNewHost(c.url, c.change), c.want) << c.url << " + " << c.change;
  }
}

TEST(ServerURLTest, NewDomain) {
  for (const Case& c : {
           Case{"https://Team.Example.com", "", "https://Team.Example.com"},
           Case{"https://team.example.com", "other", "https://other.example.com"},
           Case{"https://team.example.com:8443", "other", "https://other.example.com:8443"},
           Case{"https://Team.EXAMPLE.com", "Other", "https://Other.example.com"},
           Case{"http://box", "other", "http://other"},
           Case{"http://box:3000", "other", "http://other:3000"},
           Case{"https://a.b.c.example.com", "x.y", "https://x.y.b.c.example.com"},
           Case{"https://Team Example.com", "other", "https://team example.com"},
       }) {
    EXPECT_EQ(TransformServerURLWithNewDomain(c.url, c.change), c.want) << c.url << " + " << c.change;
  }
}

TEST(ServerURLTest, ValidateNewHost) {
  for (const char* valid : {"", "a.example.com", "host:8080", "[::1]:443", "a-b_c~d.e", "!$&'()*+,;=",
                            "<>\"", "A1"}) {
    EXPECT_TRUE(validateNewHost(valid)) << valid;
  }
  for (const char* invalid : {"/", "a/b", "/a", "a?", "a#", "a@b", "a%20", "a b", "\xc3\xa9", "a\tb", "a\\b",
                              "a{b}", "a|b", "a^b", "a`b"}) {
    EXPECT_FALSE(validateNewHost(invalid)) << invalid;
  }
}

}  // namespace
}  // namespace qz::client::signin
