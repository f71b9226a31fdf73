// Every endpoint the client calls, as its one client call sends it: the
// method of the endpoint's row and the URL built from the session's
// address. Path arguments stay one segment each, whatever they hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "client/fake_transport.h"
#include "client/scoped_home.h"
#include "qz/client/access.h"
#include "qz/client/account.h"
#include "qz/client/documents.h"
#include "qz/client/items.h"
#include "qz/client/key_sets.h"
#include "qz/client/people.h"
#include "qz/client/second_factor.h"
#include "qz/client/signin.h"
#include "qz/client/templates.h"
#include "qz/client/vaults.h"
#include "qz/protocol/file_reference.h"
#include "qz/url/parsed_url.h"

namespace qz::client {
namespace {

using fakes::FakeServices;
using fakes::TestSession;

// A download's body goes nowhere.
Status ignore(std::string_view) { return {}; }

// Gives every test a home directory with a known device file, since several URLs contain the
// device's identifier.
class Endpoints : public ::testing::Test {
 protected:
  // The file's 16 characters are taken as the raw bytes of a UUID, and its short form is what the
  // expected URLs contain. It has to exist before a call that reads the device.
  void SetUp() override {
    mkdir(home_.qzDir().c_str(), 0700);
    qz::testing::WriteFile(home_.qzDir() + "/.device", "0123456789abcdef");
    device_ = uuid::NewFromBytes("0123456789abcdef").Short();
  }

  // The one request that the call sent, as "METHOD url".
  std::string Sent(const std::function<void(API&)>& call) {
    // A new set of services for each call means that the count below covers that call alone.
    FakeServices services;
    // An empty object is enough of an answer because just the request is examined; the calls
    // discard their results, whether they succeed or not.
    services.transport.Reply(200, "{}");
    // The session address carries a path, a query and a fragment. The expected URLs keep its
    // scheme, host and port and drop the rest.
    API api(services.Get(), TestSession("https://team.example.com:8443/ignored?q=1#f"));
    call(api);
    // ASSERT cannot be used in a function that returns a value, so the check is followed by an
    // explicit return before Last() is reached.
    EXPECT_EQ(services.transport.Seen().size(), 1u);
    if (services.transport.Seen().empty()) return "";
    const auto& seen = services.transport.Last();
    return seen.method + " " + seen.url;
  }

  qz::testing::ScopedHome home_;
  std::string device_;
};

TEST_F(Endpoints, EveryCallSendsItsEndpoint) {
  const std::string b = "https://team.example.com:8443";
  // Two parts of this key, A3 and GK8W2D, appear in the lookup URL. The remaining groups must not
  // be sent there.
  auto key = *crypto::FindAccountKey("A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF");
  protocol::GetAuthResponse auth;
  auth.SessionID = "SIGNIN";
  // The member belongs to G1 and has access to V1, the group and the vault that the two removal
  // calls at the end of the table name.
  protocol::User member;
  member.UUID = "U1";
  member.Memberships.push_back({});
  member.Memberships.back().GroupUUID = "G1";
  member.VaultAccess.push_back({});
  member.VaultAccess.back().VaultUUID = "V1";
  DecryptedVault vault;
  vault.Vault.UUID = "V1";
  // A body of length 0 whose reader reports 0 bytes, the end of the data, at once.
  transport::BodySource empty{0, [](char*, size_t) -> Result<size_t> { return size_t{0}; }};
  protocol::Group group;
  group.UUID = "G1";
  const QzDevice device;
  struct Case {
    std::function<void(API&)> call;
    std::string sent;
  };
  // Escaping depends on the place. In a path a space becomes %20 and "@" stays; in a query a space
  // becomes "+", "@" becomes %40 and a real "+" becomes %2B. Empty filters of the user list are
  // still sent as empty values, whereas an empty attribute list leaves the query out altogether.
  // An empty identifier keeps its slash, as in "/api/v1/vault/". The value 4294967295 is the
  // largest 32-bit number and must not turn negative.
  const Case cases[] = {
      {[&](API& a) { (void)LookupAuth(a, "alex@example.com", *key, ""); },
       "GET " + b + "/api/v2/auth/alex@example.com/A3/GK8W2D/" + device_},
      {[&](API& a) { (void)LookupAuth(a, "alex@example.com", *key, "USERUUID"); },
       "GET " + b + "/api/v2/auth/alex@example.com/A3/GK8W2D/" + device_ + "/USERUUID"},
      {[&](API& a) { (void)LookupAuth(a, "a/b?c#d e@x.com", *key, ""); },
       "GET " + b + "/api/v2/auth/a%2Fb%3Fc%23d%20e@x.com/A3/GK8W2D/" + device_},
      {[&](API& a) { (void)RegisterDevice(a, device, "SIGNIN"); }, "POST " + b + "/api/v1/device"},
      {[&](API& a) { (void)ReauthorizeDevice(a, device, "SIGNIN"); },
       "PUT " + b + "/api/v1/device/" + device_ + "/reauthorize"},
      {[&](API& a) { (void)PerformSRPExchange(a, "A", "SIGNIN"); }, "POST " + b + "/api/v1/auth"},
      {[&](API& a) { (void)Verify(a, auth, Bytes(32, 'k'), device); }, "POST " + b + "/api/v2/auth/verify"},
      {[&](API& a) { (void)MFAWithTOTP(a, auth, Bytes(32, 'k'), device, "123456"); },
       "POST " + b + "/api/v1/auth/mfa"},
      {[&](API& a) { (void)duoAuth(a, {"D", "push"}); }, "POST " + b + "/api/v1/auth/duo"},
      {[&](API& a) { (void)checkDuoAuth(a, "TX"); }, "POST " + b + "/api/v1/auth/duo/check"},
      {[&](API& a) { (void)Signout(a); }, "PUT " + b + "/api/v1/session/signout"},
      {[&](API& a) { (void)GetAccountInfo(a, {}); }, "GET " + b + "/api/v1/account"},
      {[&](API& a) { (void)GetAccountInfo(a, {protocol::AccountAttr::kMe, protocol::AccountAttr::kTier}); },
       "GET " + b + "/api/v1/account?attrs=me,tier"},
      {[&](API& a) { (void)GetAccountOverview(a); }, "GET " + b + "/api/v1/overview"},
      {[&](API& a) { (void)GetEncryptedKeySets(a); }, "GET " + b + "/api/v1/account/keysets"},
      {[&](API& a) { (void)GetAllVaults(a, {}); }, "GET " + b + "/api/v1/vaults"},
      {[&](API& a) { (void)CreateVault(a, vault.Vault); }, "POST " + b + "/api/v1/vault"},
      {[&](API& a) { (void)DeleteVault(a, "V1"); }, "DELETE " + b + "/api/v1/vault/V1"},
      {[&](API& a) { (void)DeleteVault(a, ""); }, "DELETE " + b + "/api/v1/vault/"},
      {[&](API& a) { (void)GetVaultOverviews(a, "V1"); }, "GET " + b + "/api/v1/vault/V1/items/overviews"},
      {[&](API& a) { (void)GetItemFromVault(a, "V1", "I1"); }, "GET " + b + "/api/v1/vault/V1/item/I1"},
      {[&](API& a) { (void)SendVaultItems(a, "V1", 4294967295u, {}); },
       "PATCH " + b + "/api/v2/vault/V1/4294967295/items"},
      {[&](API& a) { (void)GetTemplates(a); }, "GET " + b + "/api/v1/templates/0"},
      {[&](API& a) { (void)a.Download(protocol::kDownload, {"V1", "I1", "D1"}, "*/*", 10, ignore); },
       "GET " + b + "/api/v2/file/V1/I1/D1"},
      {[&](API& a) { (void)a.Upload<protocol::FileUpload>(protocol::kUpload, empty, "application/octet-stream"); },
       "POST " + b + "/api/v2/file"},
      {[&](API& a) { (void)GetEvents(a, 0, Direction::kOlder); }, "GET " + b + "/api/v1/auditevents/0/older"},
      {[&](API& a) { (void)GetEvents(a, 4294967295u, Direction::kNewer); },
       "GET " + b + "/api/v1/auditevents/4294967295/newer"},
      {[&](API& a) { (void)GetUser(a, "U1", {}); }, "GET " + b + "/api/v1/user/U1"},
      {[&](API& a) { (void)GetUser(a, "U1", {protocol::UserAttr::kPubKey, protocol::UserAttr::kGroups}); },
       "GET " + b + "/api/v1/user/U1?attrs=pubkey,groups"},
      {[&](API& a) { (void)GetUsers(a, "", "", ""); }, "GET " + b + "/api/v1/users?state=&type=&email="},
      {[&](API& a) { (void)GetUsers(a, "A", "R", "alex+x@example.com"); },
       "GET " + b + "/api/v1/users?state=A&type=R&email=alex%2Bx%40example.com"},
      {[&](API& a) { (void)GetUsers(a, "", "", "a&b=c d#"); },
       "GET " + b + "/api/v1/users?state=&type=&email=a%26b%3Dc+d%23"},
      {[&](API& a) { (void)SuspendUser(a, member); }, "PUT " + b + "/api/v1/people/suspend/U1"},
      {[&](API& a) { (void)ReactivateUser(a, member); }, "PUT " + b + "/api/v1/people/reactivate/U1"},
      {[&](API& a) { (void)DeleteUser(a, member); }, "DELETE " + b + "/api/v1/people/U1"},
      {[&](API& a) { (void)GetGroup(a, "G1", protocol::GroupAttrs::kPubKey); },
       "GET " + b + "/api/v1/group/G1?attrs=pubkey"},
      {[&](API& a) { (void)GetGroup(a, "G1", protocol::GroupAttrs::kMemberships); },
       "GET " + b + "/api/v1/group/G1?attrs=memberships"},
      {[&](API& a) { (void)GetGroup(a, "", protocol::GroupAttrs::kVaultAccess); },
       "GET " + b + "/api/v1/group/?attrs=vault-access"},
      {[&](API& a) { (void)DeleteGroup(a, group); }, "DELETE " + b + "/api/v1/group/G1"},
      {[&](API& a) { (void)RemoveMemberFromGroup(a, member, "G1"); }, "DELETE " + b + "/api/v1/group/G1/person/U1"},
      {[&](API& a) { (void)RemoveUserVaultAccess(a, member, vault); },
       "DELETE " + b + "/api/v1/vault/V1/person/U1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sent(c.call), c.sent);
}

// Path arguments come from data too (a document ID in an item that another
// member of a shared vault wrote, identifiers from server replies): each
// stays one segment of the endpoint it was meant for, and the server reads
// back the same text.
TEST_F(Endpoints, DataInThePathStaysOneSegment) {
  const std::string b = "https://team.example.com:8443";
  struct Case {
    std::function<void(API&)> call;
    std::string escaped, decodedLast;
  };
  // The returned function runs after this call has ended, so it captures copies of the three
  // strings.
  auto download = [](std::string v, std::string i, std::string d) {
    return [=](API& a) { (void)a.Download(protocol::kDownload, {v, i, d}, "*/*", 10, ignore); };
  };
  // Slashes inside an argument are escaped, so the dots in "x/../.." do no harm and stay as they
  // are. An argument that is just "." or ".." has no slash to escape and would be a step in the
  // path by itself, so its dots are written as %2E. Ordinary identifiers, as in the last case,
  // come through unchanged.
  const Case cases[] = {
      {download("V1", "I1", "x/../../v1/account/keysets"),
       "/api/v2/file/V1/I1/x%2F..%2F..%2Fv1%2Faccount%2Fkeysets", "x/../../v1/account/keysets"},
      {download("V1", "I1", "x?attrs=y#z"), "/api/v2/file/V1/I1/x%3Fattrs=y%23z", "x?attrs=y#z"},
      {download("V1", "I1", ".."), "/api/v2/file/V1/I1/%2E%2E", ".."},
      {download("V1", "..", "."), "/api/v2/file/V1/%2E%2E/%2E", "."},
      {[](API& a) { (void)GetItemFromVault(a, "V1/item/I2", "I1"); }, "/api/v1/vault/V1%2Fitem%2FI2/item/I1",
       "I1"},
      {[](API& a) {
         protocol::User user;
         // The percent sign has to be escaped too. Sent as it stands, "u%41" would be decoded to
         // "uA", a different user; as "u%2541" it decodes back to the same text.
         user.UUID = "u%41";
         (void)DeleteUser(a, user);
       },
       "/api/v1/people/u%2541", "u%41"},
      {download("fpw7xqdqa2pyvnd6fhwbgiuyfe", "ihf2g3idzdfr6vjtnyrhtr52qa", "doc-xrfiz4pdyvenhhdqzkb4pw2ke4"),
       "/api/v2/file/fpw7xqdqa2pyvnd6fhwbgiuyfe/ihf2g3idzdfr6vjtnyrhtr52qa/doc-xrfiz4pdyvenhhdqzkb4pw2ke4",
       "doc-xrfiz4pdyvenhhdqzkb4pw2ke4"},
  };
  for (const Case& c : cases) {
    std::string sent = Sent(c.call);
    // Drops the method and the space after it. If nothing was sent there is no space, npos + 1
    // wraps to 0, and the URL is the empty string.
    std::string url = sent.substr(sent.find(' ') + 1);
    EXPECT_EQ(url, b + c.escaped);
    auto parsed = url::ParseURL(url);
    ASSERT_TRUE(parsed);
    // A "?" or "#" that escaped its segment would show up here as a query or a fragment.
    EXPECT_EQ(parsed->RawQuery, "") << url;
    EXPECT_EQ(parsed->Fragment, "") << url;
    // Parsing decodes the path, so its end must be the original argument, which is what a server
    // would read.
    EXPECT_EQ(parsed->Path.substr(parsed->Path.size() - c.decodedLast.size()), c.decodedLast);
  }
}

// An e-mail address with URL syntax in it stays one path segment of the
// lookup, or one query value of the user list.
TEST_F(Endpoints, AnEmailStaysOnePartOfTheURL) {
  auto key = *crypto::FindAccountKey("A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF");
  std::string sent = Sent([&](API& a) { (void)LookupAuth(a, "a/b?c#d@x.com", *key, ""); });
  auto lookup = url::ParseURL(sent.substr(sent.find(' ') + 1));
  ASSERT_TRUE(lookup);
  EXPECT_EQ(lookup->RawQuery, "");
  EXPECT_EQ(lookup->Fragment, "");
  // The decoded path alone cannot tell a slash in the address from a separator. The escaped path
  // compared next does, since there the address holds %2F.
  EXPECT_EQ(lookup->Path, "/api/v2/auth/a/b?c#d@x.com/A3/GK8W2D/" + device_);
  EXPECT_EQ(lookup->EscapedPath(), "/api/v2/auth/a%2Fb%3Fc%23d@x.com/A3/GK8W2D/" + device_);

  sent = Sent([](API& a) { (void)GetUsers(a, "S", "T", "a&type=x@y.com"); });
  auto users = url::ParseURL(sent.substr(sent.find(' ') + 1));
  ASSERT_TRUE(users);
  url::QueryValues q = users->Query();
  EXPECT_EQ(q.Get("email"), "a&type=x@y.com");
  EXPECT_EQ(q.Values("type"), std::vector<std::string>{"T"});
}

}  // namespace
}  // namespace qz::client
