/*
 * Runs whole sign-ins against a scripted account server behind a fake transport, and checks both
 * the outcome and the requests sent. A conversation starts with a lookup, which may be repeated
 * after a redirection or a device step, then goes through the SRP exchange, the mutual
 * verification and an optional second factor to the key sets. A test scripts the server and sets
 * the credentials and handlers first, then calls Signin() or Fails(), and last reads the server's
 * log, which grows over all sign-ins made with that server. The final tests check the URL
 * rewriting behind redirections directly.
 */
#include "qz/client/signin.h"

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "client/signin_server.h"
#include "qz/client/identity.h"
#include "qz/srp/group.h"
#include "support/process.h"

namespace qz::client {
namespace {

using fakes::SigninServer;
using fakes::SigninUser;

// Takes address, password and key from the server's own user, so that both ends of the SRP
// exchange agree by default. The SRP client is the real one, while the master unlock key is a
// recognisable dummy. Tests change the public members to provoke a refusal.
class FakeCredentials : public SigninCredentials {
 public:
  explicit FakeCredentials(const SigninServer& server)
      : url(server.BaseURL()), email(server.User().email), password(server.User().password),
        key(*crypto::FindAccountKey(server.User().secretKey)) {}

  std::string GetURL() const override { return url; }
  std::string GetEmail() const override { return email; }
  crypto::AccountKeyPtr GetAccountKey() const override { return key; }
  std::string GetUserUUID() const override { return userUUID; }
  bool IsCompatibleWithUserAuth(const std::optional<crypto::UserAuth>&) const override { return compatible; }
  Result<crypto::SRP> CreateSRPClient(std::string_view derivedFrom, const std::optional<crypto::UserAuth>& auth,
                                      std::string_view sessionID) const override {
    // The parameters must be present: the scripted lookup reply carries them, and a test that
    // writes its own reply has to include them if the sign-in is to get this far.
    return crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(derivedFrom, password, key, *auth, sessionID);
  }
  Result<Bytes> ComputeMasterUnlockKey(std::string_view derivedFrom, const QzSession& session,
                                       const protocol::EncryptedKeySets& keySets) const override {
    // Keeps the error for a missing master key set, so that a test can provoke it with an empty
    // list.
    if (!keySets.EncryptedByMP()) return Fail("Cannot find master keyset.");
    // Records what the sign-in passed in. The address matters most: after a redirection it must be
    // the new one, not the one in `email`.
    mukSessionUUID = session.UUID;
    mukEmail = derivedFrom;
    return Bytes(32, 'M');
  }

  std::string url, email, password, userUUID;
  crypto::AccountKeyPtr key;
  bool compatible = true;
  // Mutable because the const override above writes them.
  mutable std::string mukSessionUUID, mukEmail;
};

// Gives each test its own home directory, server and credentials. Declaration order matters: the
// credentials read the server in their constructor, so the server has to come first.
class SigninTest : public ::testing::Test {
 protected:
  SigninTest() : credentials(server) {
    // An optional keeps an unset HOME apart from an empty one, so the destructor can restore
    // either.
    if (const char* home = std::getenv("HOME")) oldHome = home;
    setenv("HOME", home.path().c_str(), 1);
  }
  ~SigninTest() override {
    // This runs before the members are destroyed, so HOME no longer names the temporary directory
    // when that goes away.
    if (oldHome) setenv("HOME", oldHome->c_str(), 1);
    else unsetenv("HOME");
  }

  // Signs in with the server `target` stands for.
  Result<SigninSuccess> Signin() {
    auto result = SigninWithCredentials(target->Services(), credentials, askCode, chooseDuo);
    // Copied, because the target may be a server local to a loop that is gone when the test looks
    // at the pauses.
    sleeps = target->Sleeps();
    return result;
  }
  // For sign-ins that must fail. On an unexpected success it records a failure and returns an
  // empty text, so the caller's comparison fails as well instead of reading an error that is not
  // there.
  std::string Fails() {
    auto result = Signin();
    EXPECT_FALSE(result.has_value());
    return result ? "" : result.error().Text();
  }
  // Reads the log of the fixture's own server, not of `target`; tests that point `target`
  // elsewhere collect the paths themselves.
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& r : server.Requests()) out.push_back(r.method + " " + r.path);
    return out;
  }
  // The path of a lookup without a remembered user: the address, the format and UUID of the server
  // user's key, and this device's UUID. With a remembered user, the user's UUID follows as one
  // more segment.
  std::string LookupPath(const std::string& email) const {
    return "GET /api/v2/auth/" + email + "/A3/GK8W2D/" + QzDevice().UUID()->Short();
  }

  qz::testing::TempDir home;
  std::optional<std::string> oldHome;
  SigninServer server;
  // The server that Signin() talks to. The credentials' URL is separate and has to be changed
  // along with it.
  SigninServer* target = &server;
  FakeCredentials credentials;
  // Both handlers start out empty, which the sign-in reports as an error once the server asks for
  // that factor.
  SigninMFATOTPFunc askCode;
  SigninMFADuoFunc chooseDuo;
  std::vector<std::chrono::milliseconds> sleeps;
};

// The reference run: exactly four requests in a fixed order, with the result, the headers and the
// bodies checked in full. The other tests check only where they depart from it.
TEST_F(SigninTest, FullConversationWithoutSecondFactor) {
  auto result = Signin();
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_EQ(result->Credentials.URL, server.BaseURL());
  EXPECT_EQ(result->Credentials.Email, "wendy@example.com");
  EXPECT_EQ(result->Credentials.UserUUID, "USERUUID");
  EXPECT_EQ(result->Credentials.AccountKey, credentials.key);
  EXPECT_EQ(result->Session.RawURL, server.BaseURL());
  EXPECT_EQ(result->Session.UUID, SigninServer::kSessionID);
  EXPECT_EQ(result->Session.RawKey.size(), 32u);
  EXPECT_EQ(result->Session.MUK, Bytes(32, 'M'));
  // The key sets are opened with the session already established, under the address the lookup
  // settled on.
  EXPECT_EQ(credentials.mukSessionUUID, SigninServer::kSessionID);
  EXPECT_EQ(credentials.mukEmail, "wendy@example.com");
  EXPECT_EQ(result->SRPComputedX.Auth, server.User().auth);
  EXPECT_FALSE(result->SRPComputedX.HexX.empty());

  EXPECT_EQ(Paths(), (std::vector<std::string>{LookupPath("wendy@example.com"), "POST /api/v1/auth",
                                               "POST /api/v2/auth/verify", "GET /api/v1/account/keysets"}));
  auto requests = server.Requests();
  // The lookup names no session yet (the header goes out empty, which
  // this server's parser drops).
  EXPECT_EQ(requests[0].Header("X-Quillbrae-Session-ID"), "");
  EXPECT_EQ(requests[0].Header("X-Quillbrae-Client"), "Vantrel CLI/030001");
  // From the second request on, the session ID of the lookup reply has to be in the header.
  for (size_t i = 1; i < requests.size(); ++i)
    EXPECT_EQ(requests[i].Header("X-Quillbrae-Session-ID"), SigninServer::kSessionID) << requests[i].path;
  // Only the session request carries a MAC.
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(requests[i].HasHeader("X-Quillbrae-MAC")) << requests[i].path;
  // The fourth request, for the key sets, is the first to be authenticated with the session.
  EXPECT_TRUE(requests[3].Header("X-Quillbrae-MAC").starts_with("v1|"));

  // The client's public value differs from run to run, so it is taken from the body itself.
  // Comparing the rest as text pins the order of the members and rules out extra ones.
  auto exchange = nlohmann::json::parse(requests[1].body);
  EXPECT_EQ(requests[1].body, R"({"sessionID":")" + std::string(SigninServer::kSessionID) + R"(","userA":")" +
                                  exchange["userA"].get<std::string>() + "\"}");
  // The client's hash of the vectors' formula, then client and device.
  std::string clientHash = base64::RawURLEncode(
      crypto::sha::Sha256(crypto::sha::Sha256("GK8W2D") + crypto::sha::Sha256(SigninServer::kSessionID)));
  // The plaintext is what the server decrypted with its own session key. It would be empty if the
  // two ends had derived different keys, so this also proves that the exchange agreed.
  EXPECT_EQ(requests[2].plaintext, R"({"sessionID":")" + std::string(SigninServer::kSessionID) +
                                       R"(","clientVerifyHash":")" + clientHash +
                                       R"(","client":"Vantrel CLI/030001","device":)" +
                                       json::Encode(QzDevice().ToModel()) + "}");
}

// The server's verifier follows the address it redirects to, so the
// exchange succeeds only if x derives from the new e-mail; the master
// unlock key must derive from it too.
TEST_F(SigninTest, NewEmailRepeatsTheLookupOnceAndKeysFollowIt) {
  auto first = server.LookupReply();
  first["newEmail"] = "new@example.com";
  // Both replies name the new address. The first sends the lookup from wendy@ to new@; the second
  // must not cause a third lookup.
  server.lookups = {first, first};
  auto result = Signin();
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_EQ(result->Credentials.Email, "new@example.com");
  EXPECT_EQ(credentials.mukEmail, "new@example.com");
  auto lookups = server.Requests("/api/v2/auth/new");
  EXPECT_EQ(server.Requests("/api/v2/auth/wendy").size(), 1u);
  EXPECT_EQ(lookups.size(), 1u) << "the second reply's newEmail is not followed";
}

// A reply with both redirections uses the host only. Had the domain been applied, 127.1 would have
// become ignored.1; with the host, the second lookup goes to 127.0.0.1.
TEST_F(SigninTest, NewHostIsFollowedBeforeNewDomain) {
  credentials.url = "http://127.1:" + std::to_string(server.Port());
  auto first = server.LookupReply();
  first["newHost"] = "127.0.0.1:" + std::to_string(server.Port());
  first["newDomain"] = "ignored";
  // The same reply is queued twice to show that a redirection is followed once and then ignored.
  server.lookups = {first, first};
  auto result = Signin();
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_EQ(result->Credentials.URL, server.BaseURL());
  EXPECT_EQ(result->Session.RawURL, server.BaseURL());
  auto lookups = server.Requests("/api/v2/auth/wendy");
  // An assertion, because the next checks index both lookups.
  ASSERT_EQ(lookups.size(), 2u);
  EXPECT_TRUE(lookups[0].url.starts_with("http://127.1:" + std::to_string(server.Port()) + "/")) << lookups[0].url;
  EXPECT_TRUE(lookups[1].url.starts_with("http://127.0.0.1:" + std::to_string(server.Port()) + "/"))
      << lookups[1].url;
}

TEST_F(SigninTest, NewDomainReplacesTheFirstLabelAndKeepsThePort) {
  credentials.url = "http://127.1:" + std::to_string(server.Port());
  auto first = server.LookupReply();
  first["newDomain"] = "127.0.0";
  server.lookups = {first};
  auto result = Signin();
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_EQ(result->Credentials.URL, server.BaseURL());
  // The last request is checked because the new address must hold for the whole conversation, not
  // just for the repeated lookup.
  EXPECT_TRUE(server.Requests().back().url.starts_with("http://127.0.0.1:" + std::to_string(server.Port()) + "/"));
}

// The slash makes the host invalid, so the rewriting returns the URL unchanged. The lookup is
// repeated all the same: the second one goes to the same address and gets the usual reply.
TEST_F(SigninTest, InvalidNewHostKeepsTheURLButRepeatsTheLookup) {
  auto first = server.LookupReply();
  first["newHost"] = "evil.example.com/steal";
  server.lookups = {first};
  auto result = Signin();
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_EQ(result->Credentials.URL, server.BaseURL());
  EXPECT_EQ(server.Requests("/api/v2/auth/wendy").size(), 2u);
}

// Each of the two device states has one remedy: registration for an unknown device,
// reauthorisation for a deleted one. After the remedy the lookup is repeated, and meeting the same
// state again is an error.
TEST_F(SigninTest, DeviceRegistrationAndReauthorisation) {
  std::string name = QzDevice().Name();
  std::string deviceUUID = QzDevice().UUID()->Short();
  struct Case {
    std::vector<std::string> statuses;  // of the lookups in turn
    int deviceStatus, reauthorizeStatus;
    std::string error;  // empty: success
    std::vector<std::string> steps;  // the requests before the SRP exchange
  };
  const std::string lookup = LookupPath("wendy@example.com");
  const std::string reg = "POST /api/v1/device", reauth = "PUT /api/v1/device/" + deviceUUID + "/reauthorize";
  // A refused remedy (400 or 403) ends the sign-in without another lookup. The two remedies count
  // separately, so a device may be registered and then reauthorised in one conversation, making
  // three lookups. An unknown status such as "something-new" is treated as "ok".
  for (const Case& c : {
           Case{{"device-not-registered", "ok"}, 200, 200, "", {lookup, reg, lookup}},
           Case{{"device-not-registered", "device-not-registered"}, 200, 200, "Cannot register device " + name,
                {lookup, reg, lookup}},
           Case{{"device-not-registered"}, 400, 200, "Cannot register device " + name, {lookup, reg}},
           Case{{"device-deleted", "ok"}, 200, 200, "", {lookup, reauth, lookup}},
           Case{{"device-deleted", "device-deleted"}, 200, 200, "Device " + name + " has been removed",
                {lookup, reauth, lookup}},
           Case{{"device-deleted"}, 200, 403, "Device " + name + " has been removed", {lookup, reauth}},
           Case{{"device-not-registered", "device-deleted", "ok"}, 200, 200, "",
                {lookup, reg, lookup, reauth, lookup}},
           Case{{"something-new"}, 200, 200, "", {lookup}},
       }) {
    // A new server for each case, since the log and any unused replies would otherwise carry over
    // into the next.
    SigninServer fresh;
    SigninServer* s = &fresh;
    credentials.url = s->BaseURL();
    // The target dies at the end of this iteration, so a Signin() placed after the loop would
    // first need `target` set back to a live server.
    target = s;
    // Each status becomes one full lookup reply, differing from the usual one in that member only.
    // The session ID is therefore present even when the device is refused.
    for (const std::string& status : c.statuses) {
      auto reply = s->LookupReply();
      reply["status"] = status;
      s->lookups.push_back(reply);
    }
    s->deviceStatus = c.deviceStatus;
    s->reauthorizeStatus = c.reauthorizeStatus;
    auto result = Signin();
    std::vector<std::string> paths;
    for (const auto& r : s->Requests()) paths.push_back(r.method + " " + r.path);
    SCOPED_TRACE(c.statuses[0] + " then " + (c.statuses.size() > 1 ? c.statuses[1] : "-"));
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << result.error().Text();
      // Guards the index below: the request after the listed steps must exist and must open the
      // SRP exchange.
      ASSERT_GT(paths.size(), c.steps.size());
      EXPECT_EQ(paths[c.steps.size()], "POST /api/v1/auth");
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().Text(), c.error);
      // After a failure nothing may follow the listed steps.
      EXPECT_EQ(paths.size(), c.steps.size());
    }
    // Cuts the log down to the steps before the exchange. Taking the minimum keeps a log that is
    // too short from being padded with empty paths, which would blur the failure message.
    paths.resize(std::min(paths.size(), c.steps.size()));
    EXPECT_EQ(paths, c.steps);
    auto requests = s->Requests();
    for (const auto& r : requests) {
      if (r.method + " " + r.path == reg) {
        EXPECT_EQ(r.body, json::Encode(QzDevice().ToModel()));
        // Registration already runs under the session ID of the first lookup, but no key has been
        // agreed yet, so it carries no MAC.
        EXPECT_EQ(r.Header("X-Quillbrae-Session-ID"), SigninServer::kSessionID);
        EXPECT_FALSE(r.HasHeader("X-Quillbrae-MAC"));
      }
      if (r.method + " " + r.path == reauth) {
        EXPECT_EQ(r.body, "");
      }
    }
  }
}

// Goes through the refusals in the order the sign-in reaches them: parameters, server hash, user,
// second factor, key sets. Each step undoes the previous fault. The log is shared, so a check that
// no request was made covers the earlier sign-ins too.
TEST_F(SigninTest, RefusalsAfterTheLookup) {
  credentials.compatible = false;
  EXPECT_EQ(Fails(), "Signin credentials are not compatible with the provided user auth from server");
  credentials.compatible = true;

  // The server then changes the first character of its hash. The client must notice this even
  // though the reply decrypts correctly.
  server.wrongServerHash = true;
  EXPECT_EQ(Fails(), "Login failed. Please verify your email address and secret key.");
  server.wrongServerHash = false;

  // A user remembered for another account fails before any second factor.
  credentials.userUUID = "SOMEONEELSE";
  // A second factor is offered on purpose: if the user were compared too late, the handler would
  // run and its own error text would show up instead.
  server.mfa = nlohmann::json{{"totp", {{"enabled", true}}}};
  askCode = [](uint8_t) -> Result<Bytes> { return Fail("must not be asked"); };
  EXPECT_EQ(Fails(), "Login failed. Signed in account doesn't match original account.");
  EXPECT_TRUE(server.Requests("/api/v1/auth/mfa").empty());
  EXPECT_TRUE(server.Requests("/api/v1/account").empty());
  // The remembered user's UUID goes into the lookup.
  EXPECT_TRUE(server.Requests().back().path.ends_with("/api/v2/auth/verify"));
  EXPECT_TRUE(server.Requests("/api/v2/auth/wendy").back().path.ends_with("/SOMEONEELSE"));

  credentials.userUUID = "USERUUID";
  // Some factor is enabled, but it is not one the user could answer with a code, so the sign-in
  // has to stop rather than go on without it.
  server.mfa = nlohmann::json{{"dsecret", {{"enabled", true}}}};
  EXPECT_EQ(Fails(), "Login failed. MultiFactor authentication required, but no TOTP support found");

  // With the second factor gone the sign-in reaches its last step. The error comes from the
  // credentials, which find no set for the master password in the empty list.
  server.mfa.reset();
  server.keySets = {{"version", 1}, {"keysets", nlohmann::json::array()}};
  EXPECT_EQ(Fails(), "Cannot find master keyset.");
}

TEST_F(SigninTest, OneTimePassword) {
  // Eight digits instead of the default six, to show that the handler is told the number in the
  // offer.
  server.mfa = nlohmann::json{{"totp", {{"enabled", true}, {"digits", 8}}}};
  server.expectedCode = "12345678";
  std::vector<int> asked;
  askCode = [&](uint8_t digits) -> Result<Bytes> {
    asked.push_back(digits);
    // Spaces, dashes and the line break are removed before the length check, which leaves
    // 12345678, exactly eight digits.
    return Bytes("12 34-56 78\n");
  };
  auto result = Signin();
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_EQ(asked, std::vector<int>{8});
  auto mfa = server.Requests("/api/v1/auth/mfa");
  ASSERT_EQ(mfa.size(), 1u);
  // The code goes out encrypted and with the session ID but without a MAC, unlike the Duo
  // requests.
  EXPECT_FALSE(mfa[0].HasHeader("X-Quillbrae-MAC"));
  EXPECT_EQ(mfa[0].Header("X-Quillbrae-Session-ID"), SigninServer::kSessionID);
  EXPECT_EQ(mfa[0].plaintext, R"({"totp":{"code":"12345678"},"sessionID":")" + std::string(SigninServer::kSessionID) +
                                  R"(","client":"Vantrel CLI/030001","device":)" +
                                  json::Encode(QzDevice().ToModel()) + "}");
  EXPECT_EQ(server.Requests().back().path, "/api/v1/account/keysets");
}

TEST_F(SigninTest, OneTimePasswordFailures) {
  server.mfa = nlohmann::json{{"totp", {{"enabled", true}}}};
  EXPECT_EQ(Fails(), "TOTP requested but no handler present.");

  std::vector<int> asked;
  Bytes answer = "12345";
  // Captures the answer by reference, so that assigning to it later changes what the same handler
  // returns.
  askCode = [&](uint8_t digits) -> Result<Bytes> {
    asked.push_back(digits);
    return answer;
  };
  // Five digits where six are expected: the length is checked locally, and the code never reaches
  // the server.
  EXPECT_EQ(Fails(), "Incorrect One-Time Password length. Expected 6.");
  EXPECT_EQ(asked, std::vector<int>{6}) << "absent digits mean six, asked once";
  EXPECT_TRUE(server.Requests("/api/v1/auth/mfa").empty());

  // The right length but not the expected 123456. The server answers 401, and the error joins that
  // status to the message in the reply.
  answer = "654321";
  EXPECT_EQ(Fails(), "401: Wrong one-time password.");
  askCode = [](uint8_t) -> Result<Bytes> { return Fail("read error"); };
  // The handler's own error is passed on unchanged.
  EXPECT_EQ(Fails(), "read error");
}

// Replies a hostile server could send: each ends the conversation with an
// error, promptly and without harm to the process.
TEST_F(SigninTest, HostileRepliesEndInAnError) {
  // 100000 nested arrays, a hundred times the depth at which the reader gives up.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The group's modulus, in the hexadecimal form that the exchange uses.
  const std::string n = srp::KnownGroup(5)->n.Hex();
  struct Case {
    std::string name, path;
    bool sealed;  // encrypted under the coming session's key
    std::string body, error;  // "{url}" in the error stands for the server's address
  };
  // Zero and the modulus are both 0 modulo the modulus, which would make the shared secret
  // predictable, so SRP has to reject them. In the megabyte case the test answers the exchange
  // itself, so the server has no key and replies to the verification with an empty object. Its key
  // ID is empty, hence the two spaces in the expected text. The session ID with a line break is
  // stopped when it is about to become a header.
  const Case cases[] = {
      {"SRP value zero", "/api/v1/auth", false, R"({"userB":"0"})", "invalid public exponent"},
      {"SRP value equal to the modulus", "/api/v1/auth", false, R"({"userB":")" + n + R"("})",
       "invalid public exponent"},
      // Checking a value this long against the group once took half an hour.
      {"SRP value a megabyte long", "/api/v1/auth", false, R"({"userB":")" + std::string(1 << 20, 'f') + R"("})",
       "Attempting to decrypt message with KID  using KID " + std::string(SigninServer::kSessionID) +
           ". Client used wrong Key."},
      {"session ID with a line break", "/api/v2/auth/wendy", false,
       R"({"status":"ok","sessionID":"S\r\nX-Injected: 1","userAuth":)" + json::Encode(server.User().auth) + "}",
       "Post \"{url}/api/v1/auth\": invalid value for header X-Quillbrae-Session-ID"},
      // Copying or writing values this deep used to overflow the stack.
      {"verification nested deep", "/api/v2/auth/verify", true, R"({"notifier":)" + deep + "}",
       "invalid JSON: nested deeper than 1000 levels"},
      {"key sets nested deep", "/api/v1/account/keysets", true,
       R"({"keysets":[{"uuid":"P","encryptedBy":"mp","encSPriKey":)" + deep + "}]}",
       "invalid JSON: nested deeper than 1000 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SigninServer fresh;
    credentials.url = fresh.BaseURL();
    target = &fresh;
    fresh.intercept = [&](const fakes::SeenRequest& req) -> std::optional<transport::HTTPResponse> {
      // A prefix match, because the lookup path goes on with the key and the device. The
      // exchange's path must match exactly, since the second-factor paths begin with it too. Steps
      // that do not match are answered by the script.
      if (req.path.rfind(c.path, 0) != 0 || (c.path == "/api/v1/auth" && req.path != c.path)) return std::nullopt;
      // Sealing has to wait until the request arrives: the key exists only once this sign-in has
      // done its exchange.
      return fakes::Reply(200, c.sealed ? fresh.Sealed(c.body) : c.body);
    };
    auto result = Signin();
    ASSERT_FALSE(result.has_value());
    std::string expected = c.error;
    // The address is filled in here because each case has its own server.
    if (auto at = expected.find("{url}"); at != std::string::npos) expected.replace(at, 5, fresh.BaseURL());
    EXPECT_EQ(result.error().Text(), expected);
  }
}

// The "duo" part of a verification reply, offering one device with two methods. With the result
// "auth" the user may choose a device; with "enroll" the sign-in stops and reports the status
// message and the portal's address.
nlohmann::json DuoOffer(const std::string& result = "auth") {
  return {{"duo",
           {{"enabled", true},
            {"host", "duo.example"},
            {"sigRequest", "TX"},
            {"preauth",
             {{"stat", "OK"},
              {"response",
               {{"result", result},
                {"statusMessage", "Enroll first"},
                {"enrollPortalURL", "https://enrol.example"},
                {"devices",
                 {{{"device", "D1"}, {"number", "XXX-1234"}, {"capabilities", {"push", "phone"}}}}}}}}}}}};
}

TEST_F(SigninTest, DuoApprovedAfterRefusals) {
  server.mfa = DuoOffer();
  // A refusal does not end the wait: polling goes on after "deny" just as after "pending", until
  // "allow" arrives.
  server.duoStatuses = {"deny", "pending", "allow"};
  std::vector<std::string> offered;
  chooseDuo = [&](const std::vector<protocol::DuoDevice>& devices) -> Result<DuoDeviceMethod> {
    for (const auto& d : devices) offered.push_back(d.Device);
    return DuoDeviceMethod{"D1", "push"};
  };
  auto result = Signin();
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  EXPECT_EQ(offered, std::vector<std::string>{"D1"});
  // Three polls but two pauses of a second: one after each poll without approval, none after the
  // third.
  EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(2, std::chrono::seconds(1)));

  auto push = server.Requests("/api/v1/auth/duo");
  // The prefix matches both the push request and the polls.
  ASSERT_EQ(push.size(), 4u);  // the request and three polls
  EXPECT_EQ(push[0].path, "/api/v1/auth/duo");
  EXPECT_EQ(push[0].plaintext, R"({"deviceID":"D1","method":"push"})");
  EXPECT_EQ(push[1].path, "/api/v1/auth/duo/check");
  // The transaction ID comes from the server's reply to the push request.
  EXPECT_EQ(push[1].plaintext, R"({"sessionID":")" + std::string(SigninServer::kSessionID) +
                                   R"(","txid":"TX1","client":"Vantrel CLI/030001","device":)" +
                                   json::Encode(QzDevice().ToModel()) + "}");
  for (const auto& r : push) EXPECT_TRUE(r.Header("X-Quillbrae-MAC").starts_with("v1|")) << r.path;
}

TEST_F(SigninTest, DuoTimesOutAfterThirtyPolls) {
  server.mfa = DuoOffer();
  // More refusals than the thirty polls allowed, so it is the limit and not the end of the queue
  // that stops the wait.
  server.duoStatuses = std::deque<std::string>(40, "deny");
  chooseDuo = [](const auto&) -> Result<DuoDeviceMethod> {
    return DuoDeviceMethod{"D1", "phone"};
  };
  EXPECT_EQ(Fails(), "Duo request timed out");
  EXPECT_EQ(server.Requests("/api/v1/auth/duo/check").size(), 30u);
  // The last poll is followed by a pause as well, so there are as many pauses as polls.
  EXPECT_EQ(sleeps.size(), 30u);
  EXPECT_TRUE(server.Requests("/api/v1/account").empty());
}

TEST_F(SigninTest, FailedDuoPollEndsTheWaitAtOnce) {
  server.mfa = DuoOffer();
  server.duoStatuses = {"deny"};
  // The counter is compared before it is lowered: at 1 the first poll still gets "deny", at 0 the
  // second gets the 500.
  server.duoCheckFailsAfter = 1;
  chooseDuo = [](const auto&) -> Result<DuoDeviceMethod> {
    return DuoDeviceMethod{"D1", "push"};
  };
  EXPECT_EQ(Fails(), "500: Duo is down.");
  EXPECT_EQ(server.Requests("/api/v1/auth/duo/check").size(), 2u);
  // Only the first poll is followed by a pause. A failed poll is an error straight away, not
  // another "not yet".
  EXPECT_EQ(sleeps.size(), 1u);
}

TEST_F(SigninTest, DuoRefusals) {
  bool asked = false;
  chooseDuo = [&](const auto&) -> Result<DuoDeviceMethod> {
    asked = true;
    return Fail("No Duo device was chosen");
  };
  server.mfa = DuoOffer("enroll");
  EXPECT_EQ(Fails(), "Enroll first: https://enrol.example");
  // A user who has yet to enrol has no device to choose, so the handler must not be called.
  EXPECT_FALSE(asked);

  server.mfa = DuoOffer();
  EXPECT_EQ(Fails(), "No Duo device was chosen");
  EXPECT_TRUE(asked);
  // Covers both sign-ins so far: without a chosen device no push may be sent.
  EXPECT_TRUE(server.Requests("/api/v1/auth/duo").empty());

  auto withoutPreauth = DuoOffer();
  // Duo stays enabled, but the reply no longer says which devices there are.
  withoutPreauth["duo"].erase("preauth");
  server.mfa = withoutPreauth;
  EXPECT_EQ(Fails(), "Login failed. The server offered Duo authentication without a device list.");

  server.mfa = DuoOffer();
  // The offer is complete again, so the missing handler is the only thing left to refuse.
  chooseDuo = nullptr;
  EXPECT_EQ(Fails(), "Duo authentication requested but no handler present.");
}

// Redirections of the auth lookup.

struct Case {
  // The server's URL, the host or domain asked for in the reply, and the URL expected back.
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

// Only the first label is replaced, while the remaining labels and the port stay:
// a.b.c.example.com with x.y becomes x.y.b.c.example.com. A host of a single label is replaced
// whole. The old URL is lower-cased, the new label is not, and an empty change returns the URL
// untouched.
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

// The check looks at characters, not at the form of a host, so an empty text and even <>" pass. A
// valid result therefore does not mean that a URL can be built from it: a:b:c is accepted here and
// still fails to parse in the rewriting.
TEST(ServerURLTest, ValidateNewHost) {
  for (const char* valid : {"", "a.example.com", "host:8080", "[::1]:443", "a-b_c~d.e", "!$&'()*+,;=",
                            "<>\"", "A1"}) {
    EXPECT_TRUE(validateNewHost(valid)) << valid;
  }
  // Refused are the characters that would end the host or start another part of the URL (slash,
  // question mark, hash, at sign), the percent sign, white space, the backslash, braces, the bar,
  // the caret, the backquote and bytes outside ASCII. One of them anywhere in the text is enough.
  for (const char* invalid : {"/", "a/b", "/a", "a?", "a#", "a@b", "a%20", "a b", "\xc3\xa9", "a\tb", "a\\b",
                              "a{b}", "a|b", "a^b", "a`b"}) {
    EXPECT_FALSE(validateNewHost(invalid)) << invalid;
  }
}

}  // namespace
}  // namespace qz::client
