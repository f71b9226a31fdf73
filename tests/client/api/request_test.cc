/*
 * Checks how API requests are put together: method name, URL, body and the headers in their order.
 * InitRequestWithoutMAC takes the session ID as a plain string, while InitRequest takes it from a
 * session and adds the MAC header at the end. The MAC test takes that header apart and computes
 * the MAC again from the request ID it finds there. Invalid methods and URLs must come back as
 * errors.
 */
#include "qz/client/api/request.h"

#include <gtest/gtest.h>

#include "qz/client/api/request_mac.h"
#include "qz/client/qz_client.h"

namespace qz::client::api {
namespace {

using session::QzSession;
using transport::HttpHeaders;

std::vector<std::string> Names(const HttpHeaders& headers) {
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.name);
  return names;
}

QzSession TestSession() {
  // The last argument is the first request ID; the creation time before it is the base from which
  // later IDs are counted.
  return QzSession("https://team.example.com", "VQ4JQM5DNFBOZM2SYE4XWVSKRU", Bytes(32, '\x42'), "",
                   json::Time::Now(), 1000);
}

TEST(InitRequestWithoutMAC, SetsTheIdentityHeadersInOrder) {
  const auto& client = client::New();
  struct Case {
    const char* name;
    std::string sessionID;
    std::optional<Bytes> body;
  };
  const Case cases[] = {
      {"auth lookup: empty session ID, no body", "", std::nullopt},
      {"sign-in step with a body", "SIGNIN", Bytes("{\"a\":1}")},
      {"empty body", "SIGNIN", Bytes()},
  };
  // The last two cases differ from the first in having a body: an absent body and an empty one are
  // distinct.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = InitRequestWithoutMAC(HttpMethod::kPost, "https://team.example.com/api/v1/auth",
                                         c.sessionID, c.body);
    ASSERT_TRUE(request.has_value()) << request.error().Text();
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->url, "https://team.example.com/api/v1/auth");
    EXPECT_EQ(Names(request->headers),
              (std::vector<std::string>{"X-Quillbrae-Session-ID", "User-Agent", "X-Quillbrae-Client"}));
    EXPECT_EQ(request->headers[0].value, c.sessionID);
    EXPECT_EQ(request->headers[1].value, client.UserAgent());
    EXPECT_EQ(request->headers[2].value, client.Descriptor());
    // Both sides are optionals, so nullopt does not equal an empty Bytes and a mix-up of the two
    // would show here.
    EXPECT_EQ(request->body, c.body);
  }
}

TEST(InitRequestWithoutMAC, RejectsBadMethodsAndURLs) {
  // kPatch is 4, the highest method number, so 7 names no method.
  EXPECT_FALSE(InitRequestWithoutMAC(static_cast<HttpMethod>(7), "https://a.example.com", "", {})
                   .has_value());
  EXPECT_FALSE(InitRequestWithoutMAC(HttpMethod::kGet, "https://a b.example.com/", "", {}).has_value());
  EXPECT_FALSE(InitRequestWithoutMAC(HttpMethod::kGet, "https://a.example.com/%zz", "", {}).has_value());
}

TEST(InitRequest, AddsAMacThatSignsTheRequestID) {
  QzSession session = TestSession();
  // The upper-case letters, port and query go in as typed, and the same string is used again for
  // the check below.
  const std::string url = "https://Team.Example.com:8443/api/v1/vaults?x=1";
  auto request = InitRequest(session, HttpMethod::kGet, url, std::nullopt);
  ASSERT_TRUE(request.has_value()) << request.error().Text();
  EXPECT_EQ(Names(request->headers),
            (std::vector<std::string>{"X-Quillbrae-Session-ID", "User-Agent", "X-Quillbrae-Client",
                                      "X-Quillbrae-MAC"}));
  EXPECT_EQ(request->headers[0].value, session.UUID);
  EXPECT_FALSE(request->body.has_value());

  // "v1|<id>|<mac>", the MAC computed over that same ID.
  const std::string& header = request->headers[3].value;
  ASSERT_EQ(header.substr(0, 3), "v1|");
  // The search starts after the first bar. In "v1|1000|abc" it finds index 7, so the ID is the
  // four characters from index 3 and the MAC starts at index 8.
  size_t bar = header.find('|', 3);
  ASSERT_NE(bar, std::string::npos);
  std::string requestID = header.substr(3, bar - 3);
  // The session was created just before with first ID 1000, and elapsed milliseconds are added to
  // it, so the exact value varies from run to run.
  EXPECT_GE(std::stoll(requestID), 1000);
  auto mac = computeRequestMAC(session.RawKey, HttpMethod::kGet, url, session.UUID, requestID);
  ASSERT_TRUE(mac.has_value());
  EXPECT_EQ(header.substr(bar + 1), *mac);
}

TEST(InitRequest, KeepsTheBodyAndFailsOnBadURLs) {
  QzSession session = TestSession();
  auto request = InitRequest(session, HttpMethod::kPatch, "https://team.example.com/api/v2/vault/v/1/items",
                             Bytes("sealed"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->method, "PATCH");
  EXPECT_EQ(request->body, Bytes("sealed"));
  // The URL error must also come through the builder that adds a MAC.
  EXPECT_FALSE(InitRequest(session, HttpMethod::kGet, "https://team.example.com/%zz", {}).has_value());
}

}  // namespace
}  // namespace qz::client::api
