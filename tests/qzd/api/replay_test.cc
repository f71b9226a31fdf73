// A captured session request cannot be sent again, while an honest client,
// whose request IDs are milliseconds and so repeat within one, is served.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qzd/admin/second_factors.h"
#include "qzd/api/replay.h"

namespace qz::qzd::api {
namespace {

constexpr char kKeySets[] = "/api/v1/account/keysets";
constexpr char kDuo[] = "/api/v1/auth/duo";

class ReplayTest : public ::testing::TestWithParam<testing::Engine> {
 protected:
  ClientSession signIn() {
    SigninAttempt a = h.SignInOwner();
    EXPECT_EQ(a.verify.status, 200) << a.verify.body;
    return a.session;
  }
  Response keySets(const ClientSession& s, int64_t requestID) {
    return h.Call("GET", kKeySets, "", h.SessionHeaders(s, "GET", kKeySets, std::to_string(requestID)));
  }

  Harness h{{}, testing::EngineOf(*this)};
};

TEST_P(ReplayTest, ARequestThatChangesSomethingIsServedOnce) {
  auto device = admin::AddDuoDevice(h.Store(), h.account.email,
                                    admin::NewDuoDevice{"iPhone", "XXX-XXX-1234", {"push"}, store::kDuoNever});
  ASSERT_TRUE(device);
  ClientSession s = signIn();  // waits for its second factor
  std::string push = R"({"deviceID":")" + *device + R"(","method":"push"})";
  auto headers = h.SessionHeaders(s, "POST", kDuo, "4242");
  std::string body = s.Seal(push);

  Response first = h.Call("POST", kDuo, body, headers);
  ASSERT_EQ(first.status, 200) << first.body;
  Response replayed = h.Call("POST", kDuo, body, headers);
  EXPECT_EQ(replayed.status, 401);
  EXPECT_EQ(s.OpenText(replayed), "");
  h.now += 60;
  EXPECT_EQ(h.Call("POST", kDuo, body, headers).status, 401);

  // Another request of that millisecond: its body differs (a fresh IV).
  Response sameMillisecond = h.Call("POST", kDuo, s.Seal(push), headers);
  EXPECT_EQ(sameMillisecond.status, 200) << sameMillisecond.body;
  EXPECT_NE(s.Open(sameMillisecond)["txid"], s.Open(first)["txid"]);
}

TEST_P(ReplayTest, TwoProcessesMaySendOneGetInOneMillisecond) {
  ClientSession s = signIn();
  EXPECT_EQ(keySets(s, 7).status, 200);
  EXPECT_EQ(keySets(s, 7).status, 200);
}

TEST_P(ReplayTest, RequestsMayArriveOutOfOrderWithinTheWindow) {
  ClientSession s = signIn();
  const int64_t newest = 10 * kReplayWindowMilliseconds;
  ASSERT_EQ(keySets(s, newest).status, 200);
  EXPECT_EQ(keySets(s, newest - 1000).status, 200);
  EXPECT_EQ(keySets(s, newest - kReplayWindowMilliseconds).status, 200);
  Response old = keySets(s, newest - kReplayWindowMilliseconds - 1);
  EXPECT_EQ(old.status, 401);
  EXPECT_EQ(parse(old)["errorCode"], 102);
  EXPECT_EQ(keySets(s, newest + 1).status, 200);
}

TEST_P(ReplayTest, AMalformedRequestIDIsRefused) {
  ClientSession s = signIn();
  for (const char* id : {"x", "12x", "99999999999999999999999"}) {
    Response r = h.Call("GET", kKeySets, "", h.SessionHeaders(s, "GET", kKeySets, id));
    EXPECT_EQ(r.status, 401) << id;
  }
  EXPECT_EQ(keySets(s, -3).status, 200);  // "%d" may print a sign
}

QZ_ON_EVERY_ENGINE(ReplayTest);

}  // namespace
}  // namespace qz::qzd::api
