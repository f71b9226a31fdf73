// No request, however malformed, gets anything but an error reply.
#include <gtest/gtest.h>

#include "api_harness.h"
#include "qzd/api/body.h"

namespace qz::qzd::api {
namespace {

// Every case shares one Harness holding one fully signed-in session, a.session, beside a half-open
// one, sid. The last call of the test proves that none of the bad requests ended the signed-in
// session.
TEST(MalformedRequestTest, EveryOneIsAClientError) {
  Harness h;
  SigninAttempt a = h.SignInOwner();
  ASSERT_EQ(a.verify.status, 200);
  // A second lookup opens a session that never completes its exchange. The header mismatch and
  // early verify cases need it in that state, while a.session stays verified for the cases that
  // need a finished sign-in.
  std::string sid = parse(h.Lookup(h.account.email, (*crypto::FindAccountKey(h.account.secretKey))->UUID()))["sessionID"];
  // Names a session without adding a MAC, so a case can reach the checks that come before or
  // instead of the MAC check.
  auto header = [](const std::string& s) { return std::vector<std::pair<std::string, std::string>>{{protocol::kSessionIDHeader, s}}; };

  struct Case {
    const char* name;
    Response reply;
    int want;
  };
  // The calls run here, in list order, while the array is initialised; the loop below only
  // compares stored replies. Order matters for sid: the exchange with the mismatched header must
  // be refused, or the later verify case would no longer come before the exchange.
  const Case cases[] = {
      {"unknown path", h.Call("GET", "/api/v9/nothing"), 404},
      {"wrong method", h.Call("DELETE", "/api/v1/auth"), 404},
      {"bad escape", h.Call("GET", "/api/v2/auth/a%zz/A3/K/D"), 400},
      {"empty e-mail", h.Call("GET", "/api/v2/auth//A3/K/D"), 400},
      {"empty device", h.Call("GET", "/api/v2/auth/a@b.c/A3/K/"), 400},
      {"exchange: empty body", h.Call("POST", "/api/v1/auth", ""), 400},
      {"exchange: not JSON", h.Call("POST", "/api/v1/auth", "{\"sessionID\":"), 400},
      {"exchange: a list", h.Call("POST", "/api/v1/auth", "[]"), 400},
      {"exchange: wrong types", h.Call("POST", "/api/v1/auth", R"({"sessionID":1,"userA":2})"), 400},
      {"exchange: unknown session", h.Call("POST", "/api/v1/auth", R"({"sessionID":"NOPE","userA":"02"})"), 401},
      {"exchange: header disagrees", h.Call("POST", "/api/v1/auth", R"({"sessionID":")" + sid + R"(","userA":"02"})", header("X")), 400},
      {"verify: not an envelope", h.Call("POST", "/api/v2/auth/verify", "garbage", header(sid)), 400},
      {"verify: before the exchange", h.Call("POST", "/api/v2/auth/verify", "{}", header(sid)), 401},
      {"verify: no session", h.Call("POST", "/api/v2/auth/verify", "{}"), 401},
      {"mfa: no second factor pending", h.Call("POST", "/api/v1/auth/mfa", "{}", header(a.session.id)), 401},
      {"duo check: no MAC", h.Call("POST", "/api/v1/auth/duo/check", "{}", header(a.session.id)), 401},
      {"keysets: no headers", h.Call("GET", "/api/v1/account/keysets"), 401},
      {"signout: garbage header", h.Call("PUT", "/api/v1/session/signout", "", {{protocol::kSessionIDHeader, std::string("\0\xff", 2)}, {protocol::kMACHeader, "|||"}}), 401},
      {"duo: body not an envelope", h.SessionCall(a.session, "POST", "/api/v1/auth/duo", std::nullopt), 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reply.status, c.want) << c.name << ": " << c.reply.body;
    auto body = parse(c.reply);
    // Clients read errorCode and errorMessage from any failure, so even the 404 for an unknown
    // path must be a JSON object with both.
    EXPECT_TRUE(body.is_object() && body.contains("errorCode") && body.contains("errorMessage")) << c.name;
  }
  // The signed-in session survived all of it.
  EXPECT_EQ(h.SessionCall(a.session, "GET", "/api/v1/account/keysets").status, 200);
}

// Sealing with the session's own key gets these bodies past decryption, so the replies come from
// checks on the plaintext: 400 for a wrong shape, 401 for a wrong proof.
TEST(MalformedRequestTest, EncryptedBodiesWithWrongContent) {
  Harness h;
  SigninAttempt a = h.StartSignIn(h.account.email, kPassword, h.account.secretKey);
  // A body that opens under the SRP key but is not the verification record.
  for (const char* plaintext : {"not json", "[1]", R"({"sessionID":7})"}) {
    Response r = h.Call("POST", "/api/v2/auth/verify", a.session.Seal(plaintext), {{protocol::kSessionIDHeader, a.session.id}});
    EXPECT_EQ(r.status, 400) << plaintext;
  }
  // The right record with a wrong client hash fails verification.
  json::Writer w;
  // Both members are present and the session ID is right, which leaves the hash as the only thing
  // to refuse.
  w.BeginObject().Member("sessionID", a.session.id).Member("clientVerifyHash", "x").EndObject();
  EXPECT_EQ(h.Call("POST", "/api/v2/auth/verify", a.session.Seal(w.str()), {{protocol::kSessionIDHeader, a.session.id}}).status,
            401);
}

TEST(MalformedRequestTest, NestingDepthIsBoundedBeforeParsing) {
  // Through the API: an SRP exchange that would otherwise succeed is
  // refused for one deep member it does not even read.
  Harness h;
  auto key = *crypto::FindAccountKey(h.account.secretKey);
  // Looks up again for each call, because an exchange uses up its session's first step. Reusing
  // one sid could make the second call fail for a reason other than depth.
  auto exchange = [&](const std::string& extra) {
    std::string sid = parse(h.Lookup(h.account.email, key->UUID()))["sessionID"];
    return h.Call("POST", "/api/v1/auth", R"({"sessionID":")" + sid + R"(","userA":"02","x":)" + extra + "}");
  };
  // The enclosing object counts as one level. With a limit of 4, three nested lists make exactly 4
  // and pass, while four make 5 and are refused.
  EXPECT_EQ(exchange(std::string(kMaxBodyDepth - 1, '[') + std::string(kMaxBodyDepth - 1, ']')).status, 200);
  Response deep = exchange(std::string(kMaxBodyDepth, '[') + std::string(kMaxBodyDepth, ']'));
  EXPECT_EQ(deep.status, 400);
  EXPECT_EQ(deep.body, R"({"errorCode":100,"errorMessage":"Malformed request body."})");
}

TEST(UpdateCheckTest, OffersANewerVersionOnly) {
  struct Case {
    const char* version;
    const char* available;
  };
  // Each case sets the same URL, so the configured version alone decides. An equal version, 0.3,
  // is not offered, and neither is the older 0.2.9.
  for (const Case& c : {Case{"0.4", "1"}, Case{"0.3", "0"}, Case{"0.2.9", "0"}, Case{"", "0"}}) {
    Settings s;
    s.updateVersion = c.version;
    s.updateURL = "https://downloads.example/qz";
    // The update check needs no account and no session headers.
    Harness h(s, ::qz::testing::Engine::kSqlite, /*provisionAccount=*/false);
    Response r = h.Call("GET", "/check/1/0/CLI/en/030001/N");
    ASSERT_EQ(r.status, 200);
    auto j = parse(r);
    EXPECT_EQ(j["available"], c.available) << c.version;
    if (std::string(c.available) == "1") {
      EXPECT_EQ(r.body, R"({"available":"1","version":"0.4","relnotes":"qz 0.4 is available.","sources":[{"name":"qzd","url":"https://downloads.example/qz"}]})");
    } else {
      // With nothing to offer, sources must still be there as an empty list; a missing member
      // would read as null and fail here.
      EXPECT_EQ(j["sources"], nlohmann::json::array());
    }
  }
  Harness h({}, ::qz::testing::Engine::kSqlite, /*provisionAccount=*/false);
  // The trailing slash yields an empty last segment, which must still match the route.
  EXPECT_EQ(h.Call("GET", "/check/1/0/CLI/en/030001/").status, 200);  // no beta value
}

}  // namespace
}  // namespace qz::qzd::api
