// A captured session request cannot be sent again, while an honest client,
// whose request IDs are milliseconds and so repeat within one, is served.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qzd/admin/second_factors.h"
#include "qzd/api/replay.h"
#include "vault_api_fixture.h"

namespace qz::qzd::api {
namespace {

// One read and one write, because a repeated request is treated differently for each.
constexpr char kKeySets[] = "/api/v1/account/keysets";
constexpr char kDuo[] = "/api/v1/auth/duo";

// Each test gets its own Harness on the engine given by the test parameter, so request IDs seen in
// one test do not affect another.
class ReplayTest : public ::testing::TestWithParam<testing::Engine> {
 protected:
  ClientSession signIn() {
    SigninAttempt a = h.SignInOwner();
    EXPECT_EQ(a.verify.status, 200) << a.verify.body;
    return a.session;
  }
  // The caller picks the request ID, so a test can repeat one or go backwards; the session's own
  // counter is not touched.
  Response keySets(const ClientSession& s, int64_t requestID) {
    return h.Call("GET", kKeySets, "", h.SessionHeaders(s, "GET", kKeySets, std::to_string(requestID)));
  }

  Harness h{{}, testing::EngineOf(*this)};
};

TEST_P(ReplayTest, ARequestThatChangesSomethingIsServedOnce) {
  // The device has to exist before the sign-in, so that the session is left waiting and the push
  // below is accepted.
  auto device = admin::AddDuoDevice(h.Store(), h.account.email,
                                    admin::NewDuoDevice{"iPhone", "XXX-XXX-1234", {"push"}, store::kDuoNever});
  ASSERT_TRUE(device);
  ClientSession s = signIn();  // waits for its second factor
  std::string push = R"({"deviceID":")" + *device + R"(","method":"push"})";
  // These headers are reused for every call below. SessionHeaders is given no body, so the same
  // MAC fits any body sent with them.
  auto headers = h.SessionHeaders(s, "POST", kDuo, "4242");
  std::string body = s.Seal(push);

  Response first = h.Call("POST", kDuo, body, headers);
  ASSERT_EQ(first.status, 200) << first.body;
  Response replayed = h.Call("POST", kDuo, body, headers);
  EXPECT_EQ(replayed.status, 401);
  EXPECT_EQ(s.OpenText(replayed), "");
  // A minute on the server's clock must not make it forget the request.
  h.now += 60;
  EXPECT_EQ(h.Call("POST", kDuo, body, headers).status, 401);

  // Another request of that millisecond: its body differs (a fresh IV).
  Response sameMillisecond = h.Call("POST", kDuo, s.Seal(push), headers);
  EXPECT_EQ(sameMillisecond.status, 200) << sameMillisecond.body;
  // A new txid shows that the second push was really carried out, not answered with the first
  // reply.
  EXPECT_NE(s.Open(sameMillisecond)["txid"], s.Open(first)["txid"]);
}

// Method, path, ID and empty body are all identical here, yet both are served: a repeated read
// changes nothing.
TEST_P(ReplayTest, TwoProcessesMaySendOneGetInOneMillisecond) {
  ClientSession s = signIn();
  EXPECT_EQ(keySets(s, 7).status, 200);
  EXPECT_EQ(keySets(s, 7).status, 200);
}

TEST_P(ReplayTest, RequestsMayArriveOutOfOrderWithinTheWindow) {
  ClientSession s = signIn();
  // The window is measured back from the newest ID accepted, not from the clock. With a window of
  // W and the newest at 10W, 9W is still served and 9W - 1 is refused with code 102.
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
  // The headers are signed over these very IDs, so it is the ID that is refused. The last one has
  // 23 digits, more than 64 bits can hold.
  for (const char* id : {"x", "12x", "99999999999999999999999"}) {
    Response r = h.Call("GET", kKeySets, "", h.SessionHeaders(s, "GET", kKeySets, id));
    EXPECT_EQ(r.status, 401) << id;
  }
  EXPECT_EQ(keySets(s, -3).status, 200);  // "%d" may print a sign
}

// A request as someone who watched it pass could send it again: its
// headers and its body.
struct Captured {
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The same envelope written another way: members in another order and
// padded base64, which read as the same message.
std::string rewritten(const std::string& sealed) {
  nlohmann::json j = nlohmann::json::parse(sealed);
  // The outer remainder avoids adding four signs to a full text: length 22 gets two, length 24
  // gets none.
  auto pad = [](std::string text) { return text + std::string((4 - text.size() % 4) % 4, '='); };
  // nlohmann::json sorts object members by name, so the output order is cty, data, enc, iv, kid
  // whatever is written here. The indent of 1 adds line breaks and spaces too.
  return nlohmann::json{{"data", pad(j["data"])}, {"iv", pad(j["iv"])}, {"kid", j["kid"]}, {"enc", j["enc"]},
                        {"cty", j["cty"]}}
      .dump(1);
}

// Captured requests of an administrator sent again, changed where the MAC
// does not look, after what they did was undone.
class CapturedRequestTest : public VaultAPITest {
 protected:
  Captured send(ClientSession& s, const std::string& method, const std::string& target,
                std::optional<std::string> plaintext = std::nullopt) {
    // The counter moves on before signing, so each send has an ID of its own, and the exact body
    // and headers are kept for sending again.
    Captured c{method, target, plaintext ? s.Seal(*plaintext) : "",
               h.SessionHeaders(s, method, target, std::to_string(++s.requestID))};
    Response r = h.Call(c.method, c.target, c.body, c.headers);
    EXPECT_EQ(r.status, 200) << method << " " << target << ": " << r.body;
    return c;
  }
  // Keeps the captured headers, with their ID and MAC, and lets only the body vary.
  Response again(const Captured& c, const std::string& body) { return h.Call(c.method, c.target, body, c.headers); }

  // Reads the store directly. Asking through the API would use up request IDs and could move the
  // window under test.
  std::string robinsState() {
    std::string state;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto user, tx.FindUserByUUID(robinUUID));
      state = user->state;
      return {};
    }));
    return state;
  }
  // Gives the UUID of Robin's key set encrypted by "mp", or an empty string if there is none.
  std::string robinsKeySet() {
    std::string id;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto sets, tx.ListKeySets(robinUUID));
      for (const auto& k : sets)
        if (k.encryptedBy == "mp") id = k.uuid;
      return {};
    }));
    return id;
  }
  bool robinIsGranted(const std::string& vaultUUID) {
    bool granted = false;
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      QZ_ASSIGN_OR_RETURN(auto entries, tx.ListVaultAccess(vaultUUID));
      for (const auto& e : entries) granted = granted || e.accessorUUID == robinUUID;
      return {};
    }));
    return granted;
  }
  // A vault that the owner shares and manages.
  std::string sharedVault() {
    // The owner's entry with kAclAll is what lets the later grant and revoke calls through. The
    // UUID returned below must stay equal to the one set here.
    EXPECT_TRUE(h.Store().Transact([&](store::Tx& tx) -> Status {
      store::VaultRecord v;
      v.uuid = "sharedvaultsharedvaultshar";
      v.accountUUID = h.account.accountUUID;
      v.type = "U";
      QZ_RETURN_IF_ERROR(tx.InsertVault(v));
      store::VaultAccessRecord a;
      a.vaultUUID = v.uuid;
      a.accessorType = "user";
      a.accessorUUID = h.account.userUUID;
      a.acl = protocol::kAclAll;
      return tx.InsertVaultAccess(a);
    }));
    return "sharedvaultsharedvaultshar";
  }
  // The plaintext is the same on every call for one vault, but sealing it uses a fresh IV, so two
  // grants differ as sent.
  std::string grantOfRobin(const std::string& vaultUUID) {
    std::string keySet = robinsKeySet();
    nlohmann::json entry = {{"vaultUuid", vaultUUID}, {"accessorType", "user"}, {"accessorUuid", robinUUID},
                            {"acl", protocol::kAclReadItems}, {"leaseTimeout", 0}, {"vaultKeySN", 1},
                            {"encryptedBy", keySet},
                            {"encVaultKey", {{"kid", keySet}, {"enc", "RSA-OAEP-256"}, {"cty", "b5+jwk+json"},
                                             {"data", "a2V5"}}}};
    return nlohmann::json{{"vaultaccess", {entry}}}.dump();
  }
};

TEST_F(CapturedRequestTest, AReactivationSentAgainAfterASuspensionIsRefused) {
  const std::string suspend = "/api/v1/people/suspend/" + robinUUID;
  send(owner, "PUT", suspend);
  Captured reactivation = send(owner, "PUT", "/api/v1/people/reactivate/" + robinUUID);
  send(owner, "PUT", suspend);
  ASSERT_EQ(robinsState(), store::kUserStateSuspended);

  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  // The exact copy is refused as a repeat. The other two are no longer byte for byte the same
  // request, but this call takes no body, so they fail with 400 before changing anything.
  for (const Case& c : {Case{"as it was", "", 401}, Case{"one byte more", " ", 400},
                        Case{"a sealed body added", owner.Seal("{}"), 400}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(again(reactivation, c.body).status, c.status);
    EXPECT_EQ(robinsState(), store::kUserStateSuspended);
  }
}

// Most GETs are not remembered; a captured request is still refused after
// reads have moved the newest ID on by any amount.
TEST_F(CapturedRequestTest, AReactivationSentAgainAfterReadsIsRefused) {
  const std::string suspend = "/api/v1/people/suspend/" + robinUUID;
  const std::string reactivate = "/api/v1/people/reactivate/" + robinUUID;
  // The spans run from half a step, through just inside and just outside the window, to twice its
  // length, to catch a gap between being remembered and being too old.
  for (int64_t readFor : {kNewestStepMilliseconds / 2, kReplayWindowMilliseconds - 1,
                          kReplayWindowMilliseconds + kNewestStepMilliseconds / 2, 2 * kReplayWindowMilliseconds}) {
    SCOPED_TRACE(readFor);
    send(owner, "PUT", suspend);
    Captured reactivation = send(owner, "PUT", reactivate);
    // A read every third of a step, so that some are remembered and most not.
    for (int64_t end = owner.requestID + readFor; owner.requestID < end;) {
      // send adds one more, so each read advances the ID by a third of a step: with a step of
      // 3000, 999 here and 1 there.
      owner.requestID += kNewestStepMilliseconds / 3 - 1;
      send(owner, "GET", "/api/v1/account/keysets");
    }
    send(owner, "PUT", suspend);
    ASSERT_EQ(robinsState(), store::kUserStateSuspended);
    EXPECT_EQ(again(reactivation, "").status, 401);
    EXPECT_EQ(robinsState(), store::kUserStateSuspended);
  }
}

// Both grants are revoked before anything is sent again, so any copy that got through would show
// up as Robin having access.
TEST_F(CapturedRequestTest, AGrantSentAgainAfterItsRevocationIsRefused) {
  const std::string vault = sharedVault();
  const std::string grants = "/api/v1/vault/" + vault + "/vaultaccess";
  const std::string revoke = "/api/v1/vault/" + vault + "/person/" + robinUUID;
  Captured first = send(owner, "PATCH", grants, grantOfRobin(vault));
  send(owner, "DELETE", revoke);
  // A second grant of that vault, long enough after the first that the
  // first's request ID has left the window.
  owner.requestID += 2 * kReplayWindowMilliseconds;
  Captured second = send(owner, "PATCH", grants, grantOfRobin(vault));
  send(owner, "DELETE", revoke);
  ASSERT_FALSE(robinIsGranted(vault));

  struct Case {
    const char* what;
    const Captured& headers;
    std::string body;
  };
  // The second grant's ID is still inside the window, so its copies must be recognised by content,
  // however the envelope is written. The first body under the second MAC tests that an old message
  // is not taken as new. The first grant with its own headers has an ID that is too old.
  for (const Case& c : {Case{"as it was", second, second.body}, Case{"a space appended", second, second.body + " "},
                        Case{"its envelope rewritten", second, rewritten(second.body)},
                        Case{"the first's body under the second's MAC", second, first.body},
                        Case{"the first's body rewritten", second, rewritten(first.body)},
                        Case{"the first as it was", first, first.body}}) {
    SCOPED_TRACE(c.what);
    Response r = again(c.headers, c.body);
    EXPECT_EQ(r.status, 401) << r.body;
    // Checked after each case, so that a grant that slips through is reported under the case that
    // caused it.
    EXPECT_FALSE(robinIsGranted(vault));
  }
}

// Only ReplayTest takes an engine parameter; the CapturedRequestTest cases are plain TEST_F and
// run once.
QZ_ON_EVERY_ENGINE(ReplayTest);

}  // namespace
}  // namespace qz::qzd::api
