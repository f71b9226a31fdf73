#include "qz/url/parsed_url.h"

#include <gtest/gtest.h>

namespace qz::url {
namespace {

struct ParseCase {
  std::string text;
  std::string scheme;
  std::string host;
  std::string path;
  std::string rawQuery;
  std::string fragment;
  std::string string;  // String() of the result
};

TEST(ParseURL, Parts) {
  const ParseCase cases[] = {
      {"https://team.example.com", "https", "team.example.com", "", "", "", "https://team.example.com"},
      {"https://Team.Example.COM:8443/api/v1/account?attrs=me,tier", "https",
       "Team.Example.COM:8443", "/api/v1/account", "attrs=me,tier", "",
       "https://Team.Example.COM:8443/api/v1/account?attrs=me,tier"},
      {"HTTP://x.com/a", "http", "x.com", "/a", "", "", "http://x.com/a"},
      {"https://x.com/a%20b%2Fc", "https", "x.com", "/a b/c", "", "", "https://x.com/a%20b%2Fc"},
      {"https://x.com/a b", "https", "x.com", "/a b", "", "", "https://x.com/a%20b"},
      {"https://x.com?a=1?b", "https", "x.com", "", "a=1?b", "", "https://x.com?a=1?b"},
      {"https://x.com/#f%20g", "https", "x.com", "/", "", "f g", "https://x.com/#f%20g"},
      {"https://x.com:", "https", "x.com:", "", "", "", "https://x.com:"},
      {"https://[::1]:8080/x", "https", "[::1]:8080", "/x", "", "", "https://[::1]:8080/x"},
      {"httpteam", "", "", "httpteam", "", "", "httpteam"},
      {"http", "", "", "http", "", "", "http"},
      {"//host/p", "", "host", "/p", "", "", "//host/p"},
      {"///p", "", "", "///p", "", "", "///p"},
      {"https:///p", "https", "", "/p", "", "", "https:///p"},
      {"http:/p", "http", "", "/p", "", "", "http:/p"},
      {"https://HTTPS://x.com", "https", "HTTPS:", "//x.com", "", "", "https://HTTPS://x.com"},
      {"*", "", "", "*", "", "", "*"},
      {"", "", "", "", "", "", ""},
  };
  for (const ParseCase& c : cases) {
    auto u = ParseURL(c.text);
    ASSERT_TRUE(u) << c.text << ": " << u.error().Text();
    EXPECT_EQ(u->Scheme, c.scheme) << c.text;
    EXPECT_EQ(u->Host, c.host) << c.text;
    EXPECT_EQ(u->Path, c.path) << c.text;
    EXPECT_EQ(u->RawQuery, c.rawQuery) << c.text;
    EXPECT_EQ(u->Fragment, c.fragment) << c.text;
    EXPECT_EQ(u->String(), c.string) << c.text;
  }
}

TEST(ParseURL, Errors) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"https://a b.com", R"(parse "https://a b.com": invalid character " " in host name)"},
      {"https://host:abc", R"(parse "https://host:abc": invalid port ":abc" after host)"},
      {"https://host:80a/x", R"(parse "https://host:80a/x": invalid port ":80a" after host)"},
      {"https://[::1]x", R"(parse "https://[::1]x": invalid port "x" after host)"},
      {"https://[::1", R"(parse "https://[::1": missing ']' in host)"},
      {"https://x.com/%zz", R"(parse "https://x.com/%zz": invalid URL escape "%zz")"},
      {"https://x.com#a%zz", R"(parse "https://x.com#a%zz": invalid URL escape "%zz")"},
      {"https://%41.com", R"(parse "https://%41.com": invalid URL escape "%41")"},
      {"https://x.com/\x01", R"(parse "https://x.com/\x01": net/url: invalid control character in URL)"},
      {":foo", R"(parse ":foo": missing protocol scheme)"},
      {"1a:b", R"(parse "1a:b": first path segment in URL cannot contain colon)"},
      {"https://us er@x.com", R"(parse "https://us er@x.com": net/url: invalid userinfo)"},
      // A password never reaches an error message.
      {"https://user:secret@a b", R"(parse "https://user:xxxxx@a b": invalid character " " in host name)"},
  };
  for (const Case& c : cases) {
    auto u = ParseURL(c.text);
    ASSERT_FALSE(u) << c.text;
    EXPECT_EQ(u.error().Text(), c.error);
    EXPECT_FALSE(u.error().IsQzError());
  }
}

TEST(ParseURL, UserInformation) {
  auto u = ParseURL("http://user:pa%20ss@box:3000/p");
  ASSERT_TRUE(u);
  ASSERT_TRUE(u->User);
  EXPECT_EQ(u->User->Username, "user");
  EXPECT_EQ(u->User->Password, "pa ss");
  EXPECT_TRUE(u->User->PasswordSet);
  EXPECT_EQ(u->Host, "box:3000");
  EXPECT_EQ(u->String(), "http://user:pa%20ss@box:3000/p");

  auto noPassword = ParseURL("http://user@box");
  ASSERT_TRUE(noPassword && noPassword->User);
  EXPECT_FALSE(noPassword->User->PasswordSet);
  EXPECT_EQ(noPassword->String(), "http://user@box");
}

TEST(ParseURL, OpaqueAndForcedQuery) {
  auto mail = ParseURL("mailto:a@b.com");
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->Scheme, "mailto");
  EXPECT_EQ(mail->Opaque, "a@b.com");
  EXPECT_EQ(mail->Host, "");
  EXPECT_EQ(mail->String(), "mailto:a@b.com");
  EXPECT_EQ(mail->RequestURI(), "a@b.com");

  auto forced = ParseURL("https://x.com/p?");
  ASSERT_TRUE(forced);
  EXPECT_TRUE(forced->ForceQuery);
  EXPECT_EQ(forced->RawQuery, "");
  EXPECT_EQ(forced->String(), "https://x.com/p?");
  EXPECT_EQ(forced->RequestURI(), "/p?");
}

TEST(ParseURL, HostnamePortAndRequestURI) {
  struct Case {
    std::string text;
    std::string hostname;
    std::string port;
    std::string requestURI;
  };
  const Case cases[] = {
      {"https://x.com", "x.com", "", "/"},
      {"https://X.com:8443/a%2Fb?q=1", "X.com", "8443", "/a%2Fb?q=1"},
      {"https://[fe80::1]:80/", "fe80::1", "80", "/"},
      {"https://[fe80::1]", "fe80::1", "", "/"},
      {"https://x.com:/p", "x.com", "", "/p"},
  };
  for (const Case& c : cases) {
    auto u = ParseURL(c.text);
    ASSERT_TRUE(u) << c.text;
    EXPECT_EQ(u->Hostname(), c.hostname) << c.text;
    EXPECT_EQ(u->Port(), c.port) << c.text;
    EXPECT_EQ(u->RequestURI(), c.requestURI) << c.text;
    EXPECT_TRUE(u->IsAbs());
  }
  EXPECT_FALSE(ParseURL("/relative")->IsAbs());
}

TEST(ParseURL, QueryValues) {
  auto u = ParseURL("otpauth://totp/x?a=1&b=x%20y+z&a=2&c&;d=1&e=%zz&&SECRET=s");
  ASSERT_TRUE(u);
  QueryValues q = u->Query();
  EXPECT_EQ(q.Get("a"), "1");
  EXPECT_EQ(q.Values("a"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(q.Get("b"), "x y z");
  EXPECT_TRUE(q.Has("c"));
  EXPECT_EQ(q.Get("c"), "");
  EXPECT_FALSE(q.Has(";d"));
  EXPECT_FALSE(q.Has("d"));
  EXPECT_FALSE(q.Has("e"));
  EXPECT_FALSE(q.Has("secret")) << "keys are case-sensitive";
  EXPECT_EQ(q.Get("SECRET"), "s");
}

}  // namespace
}  // namespace qz::url

namespace qz::url {
namespace {

// Arbitrary texts made of the characters that matter to the parser: the
// parser never fails hard, and whatever it accepts it writes back as text
// that parses to the same parts.
TEST(ParseURL, WrittenFormParsesBackToTheSameParts) {
  const std::string alphabet = "ab:/?#@%2F[]. +\x01\xc3\xa9";
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = i % 2 ? "https://" : "";
    for (uint32_t n = next() % 12; n > 0; --n) text += alphabet[next() % alphabet.size()];
    auto u = ParseURL(text);
    if (!u) continue;
    auto again = ParseURL(u->String());
    ASSERT_TRUE(again) << text << " -> " << u->String() << ": " << again.error().Text();
    EXPECT_EQ(again->Scheme, u->Scheme) << text;
    EXPECT_EQ(again->Opaque, u->Opaque) << text;
    EXPECT_EQ(again->Host, u->Host) << text;
    EXPECT_EQ(again->Path, u->Path) << text;
    EXPECT_EQ(again->RawQuery, u->RawQuery) << text;
    EXPECT_EQ(again->Fragment, u->Fragment) << text;
    EXPECT_EQ(again->User, u->User) << text;
  }
}

}  // namespace
}  // namespace qz::url
