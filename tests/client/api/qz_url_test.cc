/*
 * Checks how QzURL reads a typed address and builds the service's endpoint URLs from it. The first
 * tests parse addresses and compare the text, the short name and the pieces used for the request
 * MAC. The Builders fixture prepares a home directory with a known device file and one parsed URL;
 * its tests compare built endpoints with full literals, or parse them again to show that data put
 * into a path or query is read back unchanged.
 */
#include "qz/client/api/qz_url.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "client/scoped_home.h"
#include "qz/protocol/request_mac.h"
#include "support/process.h"
#include "support/vectors.h"

namespace qz::client::api {
namespace {

TEST(QzURL, New) {
  struct Case {
    std::string address;
    std::string string;
    std::string shorthand;
  };
  const Case cases[] = {
      {"acct", "https://acct.vantrel.com", "acct"},
      {"team.example.com", "https://team.example.com", "team"},
      {"http://team.example.com", "http://team.example.com", "team"},
      {"https://team.example.com", "https://team.example.com", "team"},
      // Only the lower-case "http" counts as a typed scheme.
      {"HTTP://acct", "https://HTTP:.vantrel.com", "HTTP:"},
      // Taken as a URL without scheme or host: the host is the suffix alone.
      {"httpteam", "://.vantrel.com", ""},
      {"http", "://.vantrel.com", ""},
      {"http://box:3000", "http://box:3000.vantrel.com", "box:3000"},
      {"https://team.example.com:8443/some/path?x=1#f", "https://team.example.com:8443", "team"},
      {"http://user:pw@team.example.com/p", "http://team.example.com", "team"},
      {"Team.Example.COM", "https://Team.Example.COM", "Team"},
      {"", "https://.vantrel.com", ""},
  };
  for (const Case& c : cases) {
    auto u = QzURL::New(c.address);
    ASSERT_TRUE(u) << c.address << ": " << u.error().Text();
    EXPECT_EQ(u->String(), c.string) << c.address;
    EXPECT_EQ(u->Shorthand(), c.shorthand) << c.address;
  }
}

TEST(QzURL, NewFailsWithTheParserError) {
  auto u = QzURL::New("team example");
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error().Text(), R"(parse "https://team example": invalid character " " in host name)");
  EXPECT_FALSE(QzURL::New("http://box:port"));
}

// The pieces of the request MAC come from the URL: lower-case host without
// port, decoded path, raw query.
TEST(QzURL, RequestMacPieces) {
  for (const auto& v : qz::testing::VectorList("request_mac.json", "vectors")) {
    std::string name = v["name"];
    auto u = QzURL::New(v["url"].get<std::string>());
    if (v.contains("error_kind")) {
      EXPECT_FALSE(u) << name;
      continue;
    }
    ASSERT_TRUE(u) << name << ": " << u.error().Text();
    // Path and RawQuery still return what String leaves out; the MAC message is built from them.
    EXPECT_EQ(protocol::MACMessage(v["session_id"].get<std::string>(), v["method"].get<std::string>(),
                                   u->Parsed().Host, u->Path(), u->RawQuery(), v["request_id"].get<std::string>()),
              v["expected_message"].get<std::string>())
        << name;
  }
}

class Builders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory has to exist before the file can be written into it; the device ID in the
    // expected URLs is the short form of the file's 16 bytes.
    mkdir(home_.qzDir().c_str(), 0700);
    qz::testing::WriteFile(home_.qzDir() + "/.device", "0123456789abcdef");
    device_ = uuid::NewFromBytes("0123456789abcdef").Short();
    // Path, query and fragment are there to be ignored: a builder that kept any of them would not
    // match the expected URLs, which start from scheme, host and port.
    auto u = QzURL::New("https://team.example.com:8443/ignored?q=1#f");
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may
    // dereference url_ without a check.
    ASSERT_TRUE(u);
    url_ = *u;
  }

  qz::testing::ScopedHome home_;
  std::string device_;
  std::optional<QzURL> url_;
};

TEST_F(Builders, EveryEndpoint) {
  const QzURL& u = *url_;
  const device::QzDevice& d = device::New();
  const std::string b = "https://team.example.com:8443";
  struct Case {
    std::string built;
    std::string expected;
  };
  // Several rows fix edge cases. An empty user ID drops the last segment of Lookup, while empty
  // segments in the middle keep their slashes. An empty attribute list drops "?attrs=", but Users
  // writes its three parameters even when they are empty. Path and query escape differently: in a
  // path a space becomes %20 and @ stays, in a query value they become + and %40. 4294967295 is
  // the largest 32-bit unsigned value and must not come out negative.
  const Case cases[] = {
      {u.Lookup("alex@example.com", "A3", "ABC123", "", d),
       b + "/api/v2/auth/alex@example.com/A3/ABC123/" + device_},
      {u.Lookup("alex@example.com", "A3", "ABC123", "USERUUID", d),
       b + "/api/v2/auth/alex@example.com/A3/ABC123/" + device_ + "/USERUUID"},
      {u.Lookup("a/b?c#d e@x.com", "", "", "", d),
       b + "/api/v2/auth/a%2Fb%3Fc%23d%20e@x.com///" + device_},
      {u.Device(), b + "/api/v1/device"},
      {u.Reauthorize(d), b + "/api/v1/device/" + device_ + "/reauthorize"},
      {u.Auth(), b + "/api/v1/auth"},
      {u.Verify(), b + "/api/v2/auth/verify"},
      {u.MFA(), b + "/api/v1/auth/mfa"},
      {u.Duo(), b + "/api/v1/auth/duo"},
      {u.CheckDuo(), b + "/api/v1/auth/duo/check"},
      {u.Signout(), b + "/api/v1/session/signout"},
      {u.AccountInfo(""), b + "/api/v1/account"},
      {u.AccountInfo("me,tier"), b + "/api/v1/account?attrs=me,tier"},
      {u.AccountOverview(), b + "/api/v1/overview"},
      {u.KeySets(), b + "/api/v1/account/keysets"},
      {u.GetVaults(), b + "/api/v1/vaults"},
      {u.PostVault(), b + "/api/v1/vault"},
      {u.DeleteVault("V1"), b + "/api/v1/vault/V1"},
      {u.DeleteVault(""), b + "/api/v1/vault/"},
      {u.Overviews("V1"), b + "/api/v1/vault/V1/items/overviews"},
      {u.Item("V1", "I1"), b + "/api/v1/vault/V1/item/I1"},
      {u.UpdateVaultItems("V1", 4294967295u), b + "/api/v2/vault/V1/4294967295/items"},
      {u.Templates(0), b + "/api/v1/templates/0"},
      {u.Download("V1", "I1", "D1"), b + "/api/v2/file/V1/I1/D1"},
      {u.Upload(), b + "/api/v2/file"},
      {u.Events(0, "older"), b + "/api/v1/auditevents/0/older"},
      {u.User("U1", ""), b + "/api/v1/user/U1"},
      {u.User("U1", "pubkey,groups"), b + "/api/v1/user/U1?attrs=pubkey,groups"},
      {u.Users("", "", ""), b + "/api/v1/users?state=&type=&email="},
      {u.Users("A", "R", "alex+x@example.com"),
       b + "/api/v1/users?state=A&type=R&email=alex%2Bx%40example.com"},
      {u.Users("", "", "a&b=c d#"), b + "/api/v1/users?state=&type=&email=a%26b%3Dc+d%23"},
      {u.Suspend("U1"), b + "/api/v1/people/suspend/U1"},
      {u.Reactivate("U1"), b + "/api/v1/people/reactivate/U1"},
      {u.Person("U1"), b + "/api/v1/people/U1"},
      {u.Group("G1", protocol::GroupAttrs::kPubKey), b + "/api/v1/group/G1?attrs=pubkey"},
      {u.Group("G1", protocol::GroupAttrs::kMemberships), b + "/api/v1/group/G1?attrs=memberships"},
      {u.Group("", protocol::GroupAttrs::kVaultAccess), b + "/api/v1/group/?attrs=vault-access"},
      {u.CreateGroup(), b + "/api/v1/group"},
      {u.DeleteGroup("G1"), b + "/api/v1/group/G1"},
      {u.AddMemberToGroup("G1"), b + "/api/v1/group/G1/membership"},
      {u.RemoveMemberFromGroup("G1", "U1"), b + "/api/v1/group/G1/person/U1"},
      {u.AddUserVaultAccess("V1"), b + "/api/v1/vault/V1/vaultaccess"},
      {u.RemoveUserVaultAccess("V1", "U1"), b + "/api/v1/vault/V1/person/U1"},
      {u.GetVault("V1", ""), b + "/api/v2/vault/V1"},
      {u.GetVault("V1", "items"), b + "/api/v2/vault/V1?attrs=items"},
      {u.GetTransferPersonalVault("U1"), b + "/api/v1/transfer/user/U1/personalvault"},
      {u.UserTransferableKeys("U1"), b + "/api/v1/transfer/user/U1/keys"},
      {u.CompleteUserTransfer("U1"), b + "/api/v1/transfer/user/U1/complete"},
      {u.Transfer(), b + "/api/v1/transfer/user"},
      {u.StartTransfer("U1"), b + "/api/v1/transfer/user/U1/start"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// An e-mail address with URL syntax in it stays one path segment, and the
// server reads back the same text.
TEST_F(Builders, LookupEmailStaysOnePathSegment) {
  const std::string email = "a/b?c#d@x.com";
  auto built = QzURL::New(url_->Lookup(email, "A3", "ID", "", device::New()));
  ASSERT_TRUE(built);
  // An unescaped ? would have started a query here and an unescaped # a fragment.
  EXPECT_EQ(built->RawQuery(), "");
  EXPECT_EQ(built->Parsed().Fragment, "");
  EXPECT_EQ(built->Path(), "/api/v2/auth/" + email + "/A3/ID/" + device_);
  // Of the characters in this address only /, ? and # are escaped; @ may stand in a path segment
  // as it is.
  EXPECT_EQ(built->Parsed().EscapedPath(), "/api/v2/auth/a%2Fb%3Fc%23d@x.com/A3/ID/" + device_);
}

// Path arguments come from data too (a document ID in an item that another
// member of a shared vault wrote, identifiers from server replies): each
// stays one segment of the endpoint it was meant for, and the server reads
// back the same text.
TEST_F(Builders, DataInThePathStaysOneSegment) {
  const std::string b = "https://team.example.com:8443";
  // escaped is the path as sent; decodedLast is the text with which the decoded path must end.
  struct Case {
    std::string built, escaped, decodedLast;
  };
  // A segment that is only . or .. is written as %2E or %2E%2E, not as a plain dot segment, which
  // could be resolved away when the URL is normalized. Within a longer segment the dots stay, and
  // escaping the slashes is enough. The percent sign is escaped too: u%41 becomes u%2541, as
  // otherwise the server would read uA.
  const Case cases[] = {
      {url_->Download("V1", "I1", "x/../../v1/account/keysets"), "/api/v2/file/V1/I1/x%2F..%2F..%2Fv1%2Faccount%2Fkeysets",
       "x/../../v1/account/keysets"},
      {url_->Download("V1", "I1", "x?attrs=y#z"), "/api/v2/file/V1/I1/x%3Fattrs=y%23z", "x?attrs=y#z"},
      {url_->Download("V1", "I1", ".."), "/api/v2/file/V1/I1/%2E%2E", ".."},
      {url_->Download("V1", "..", "."), "/api/v2/file/V1/%2E%2E/%2E", "."},
      {url_->Item("V1/item/I2", "I1"), "/api/v1/vault/V1%2Fitem%2FI2/item/I1", "I1"},
      {url_->Person("u%41"), "/api/v1/people/u%2541", "u%41"},
      {url_->Download("fpw7xqdqa2pyvnd6fhwbgiuyfe", "ihf2g3idzdfr6vjtnyrhtr52qa", "doc-xrfiz4pdyvenhhdqzkb4pw2ke4"),
       "/api/v2/file/fpw7xqdqa2pyvnd6fhwbgiuyfe/ihf2g3idzdfr6vjtnyrhtr52qa/doc-xrfiz4pdyvenhhdqzkb4pw2ke4",
       "doc-xrfiz4pdyvenhhdqzkb4pw2ke4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.built, b + c.escaped);
    auto parsed = QzURL::New(c.built);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->RawQuery(), "") << c.built;
    EXPECT_EQ(parsed->Parsed().Fragment, "") << c.built;
    // The decoded path has to be at least as long as decodedLast; otherwise the unsigned
    // subtraction wraps around and substr throws.
    EXPECT_EQ(parsed->Path().substr(parsed->Path().size() - c.decodedLast.size()), c.decodedLast);
  }
}

TEST_F(Builders, UsersEmailStaysOneQueryValue) {
  auto built = QzURL::New(url_->Users("S", "T", "a&type=x@y.com"));
  ASSERT_TRUE(built);
  url::QueryValues q = built->Parsed().Query();
  EXPECT_EQ(q.Get("email"), "a&type=x@y.com");
  EXPECT_EQ(q.Values("type"), std::vector<std::string>{"T"});
}

}  // namespace
}  // namespace qz::client::api
