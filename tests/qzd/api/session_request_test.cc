// Session requests need a live session and a good MAC; sessions expire
// after 30 idle minutes, and after 12 hours however busy.
#include <gtest/gtest.h>

#include "api_harness.h"

namespace qz::qzd::api {
namespace {

// Every test starts from a session that is already open, with no second factor in the way.
// keySets() is the probe: 200 while the session lives, 401 once it has ended.
class SessionRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SigninAttempt a = h.SignInOwner();
    ASSERT_EQ(a.verify.status, 200) << a.verify.body;
    session = a.session;
  }
  Response keySets() { return h.SessionCall(session, "GET", "/api/v1/account/keysets"); }

  Harness h;
  ClientSession session;
};

TEST_F(SessionRequestTest, MACMustMatch) {
  ASSERT_EQ(keySets().status, 200);
  // The MAC covers the session ID, method, host, path, query and request ID. Each case below
  // spoils or omits one part, and all get the same status and error code.
  std::string good = "v1|9|" + protocol::RequestMAC(session.key, protocol::MACMessage(session.id, "GET", kHost, "/api/v1/account/keysets",
                                                                   "", "9"));
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string target = "/api/v1/account/keysets";
  };
  const Case cases[] = {
      {"no MAC", {{protocol::kSessionIDHeader, session.id}}},
      {"no session", {{protocol::kMACHeader, good}}},
      {"unknown session", {{protocol::kSessionIDHeader, "AAAAAAAAAAAAAAAAAAAAAAAAAA"}, {protocol::kMACHeader, good}}},
      {"MAC of another request ID", {{protocol::kSessionIDHeader, session.id}, {protocol::kMACHeader, "v1|10|" + good.substr(5)}}},
      {"MAC of another path", {{protocol::kSessionIDHeader, session.id}, {protocol::kMACHeader, good}}, "/api/v1/account/keysets?x=1"},
      {"MAC under another key",
       {{protocol::kSessionIDHeader, session.id},
        {protocol::kMACHeader, "v1|9|" + protocol::RequestMAC(Bytes(32, 'x'), protocol::MACMessage(session.id, "GET", kHost,
                                                                     "/api/v1/account/keysets", "", "9"))}}},
  };
  for (const auto& c : cases) {
    Response r = h.Call("GET", c.target, "", c.headers);
    EXPECT_EQ(r.status, 401) << c.name;
    EXPECT_EQ(parse(r)["errorCode"], 102) << c.name;
  }
  // The unaltered headers pass after all the refusals. Request ID 9 was therefore not used up by
  // the refused requests that carried it.
  EXPECT_EQ(h.Call("GET", "/api/v1/account/keysets", "", {{protocol::kSessionIDHeader, session.id}, {protocol::kMACHeader, good}}).status,
            200);
}

// Idle for the whole limit a session is still open; a second more ends it.
TEST_F(SessionRequestTest, IdleSessionsExpire) {
  const int64_t idle = h.api().settings().sessionIdleSeconds;
  h.now += 1000;
  ASSERT_EQ(keySets().status, 200);
  h.now += idle;  // longer than that since sign-in, but exactly the limit since the last use
  ASSERT_EQ(keySets().status, 200);
  // The last accepted request restarted the idle count, so this is one second past the limit.
  h.now += idle + 1;
  EXPECT_EQ(keySets().status, 401);
  // The clock is now one second after the last accepted use, within the limit again. The 401 shows
  // that the expiry was recorded, not just worked out from the time.
  h.now -= idle;  // an expired session stays expired
  EXPECT_EQ(keySets().status, 401);
}

TEST_F(SessionRequestTest, BusySessionsEndAfterTheirLifetime) {
  const int64_t lifetime = h.api().settings().sessionLifetimeSeconds;
  // One second under the idle limit, so idleness never ends this session. With 30 minutes and 12
  // hours, 24 steps of 1799 seconds reach 43176, and the next would pass 43200.
  const int64_t step = h.api().settings().sessionIdleSeconds - 1;
  int64_t lived = 0;
  for (; lived + step <= lifetime; lived += step) {
    h.now += step;
    ASSERT_EQ(keySets().status, 200) << lived + step;
  }
  // Lands one second past the lifetime: 43200 - 43176 + 1 = 25 seconds after the last use, so the
  // idle limit cannot be the cause.
  h.now += lifetime - lived + 1;
  Response r = keySets();
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(parse(r)["errorMessage"], "Session expired.");
  h.now -= 60;  // an ended session stays ended
  EXPECT_EQ(keySets().status, 401);
}

TEST_F(SessionRequestTest, RepliesAreEncryptedUnderTheSessionKey) {
  Response r = keySets();
  ASSERT_EQ(r.status, 200);
  auto envelope = parse(r);
  EXPECT_EQ(envelope["kid"], session.id);
  EXPECT_EQ(envelope["enc"], "A256GCM");
  EXPECT_EQ(envelope["cty"], "zv+jwk+json");
  // Opening the reply with the client's own copy of the key shows that both sides hold the same
  // one.
  EXPECT_TRUE(session.Open(r).contains("keysets"));
}

// The session is live and its MAC good, so the refusal is a 400, not the 401 of a bad session.
TEST_F(SessionRequestTest, SecondFactorEndpointsRefuseWhenNoneIsPending) {
  Response r = h.SessionCall(session, "POST", "/api/v1/auth/duo", R"({"deviceID":"D1","method":"push"})");
  EXPECT_EQ(r.status, 400);
}

}  // namespace
}  // namespace qz::qzd::api
