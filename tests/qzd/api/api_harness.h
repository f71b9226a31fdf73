// Drives the API the way a client does, without a network: a fresh store
// (SQLite, or PostgreSQL when asked), one provisioned account, a clock the test moves, and a sign-in
// that uses the client-side crypto (x, A, the session key, the verification
// hash and the encrypted envelope).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qz/crypto/account_key.h"
#include "qz/crypto/srp_client.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/crypto/user_auth.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/signin.h"
#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "qz/url/escape.h"
#include "qzd/admin/provisioning.h"
#include "qzd/api/api.h"
#include "qzd/api/request_mac.h"
#include "qzd/store/open_store.h"
#include "support/process.h"
#include "support/store_engine.h"

namespace qz::qzd::api {

inline constexpr char kHost[] = "qzd.test";
inline constexpr char kPassword[] = "correct horse battery staple";
inline constexpr char kDevice[] = "q4exbxlbfpzjzc7ynb5xxvbb5a";

inline nlohmann::json parse(const Response& r) {
  auto j = json::Parse(r.body);
  EXPECT_TRUE(j) << r.body;
  return j ? *j : nlohmann::json();
}

inline protocol::Device deviceRecord(const std::string& uuid) {
  return protocol::Device{uuid, "Vantrel CLI", "030001", "test-host", "amd64", "Linux", "0.0.0",
                               "Vantrel CLI/030001 (linux)"};
}

// A signed-in (or signing-in) session as the client holds it.
struct ClientSession {
  std::string id;
  Bytes key;
  int requestID = 0;

  crypto::SymmetricKey Key() const { return crypto::NewSessionSymmetricKey(id, key); }
  std::string Seal(std::string_view plaintext) const { return json::Encode(*Key().Encrypt(plaintext)); }
  // The plaintext of an encrypted reply (empty if it does not open).
  std::string OpenText(const Response& r) const {
    auto message = crypto::jwk::InitJwkMessage(r.body);
    if (!message) return {};
    auto plain = Key().Decrypt(*message);
    return plain ? *plain : std::string();
  }
  // The plaintext parsed as JSON (null if it does not open).
  nlohmann::json Open(const Response& r) const {
    auto j = json::Parse(OpenText(r));
    return j ? *j : nlohmann::json();
  }
};

// What a sign-in attempt got: the session and the verification reply.
struct SigninAttempt {
  ClientSession session;
  Response lookup;
  Response verify;
  nlohmann::json verified;  // the decrypted verification reply, null on failure
};

class Harness {
 public:
  // On PostgreSQL without the test cluster the test is skipped, and the
  // harness is not Ready. Alice's account (RSA keys, about a second) is made
  // unless the test needs no account.
  explicit Harness(Settings settings = {}, ::qz::testing::Engine engine = ::qz::testing::Engine::kSqlite,
                   bool provisionAccount = true)
      : location_(engine) {
    if (!location_.Ready()) return;
    auto store = store::OpenStore(location_.Address(), location_.KeyFile());
    EXPECT_TRUE(store) << store.error().Text();
    store_ = std::move(*store);
    settings.clock = [this] { return now; };
    settings_ = std::move(settings);
    ServeThrough(*store_);
    if (!provisionAccount) return;
    admin::NewUser owner{"alice@example.com", "Alice Adams", kPassword, 1000, false};
    auto made = admin::CreateAccount(*store_, owner, now);
    EXPECT_TRUE(made) << made.error().Text();
    account = *made;
  }

  bool Ready() const { return api_ != nullptr; }
  store::Store& Store() { return *store_; }
  // The SQLite file (where it would be, on PostgreSQL).
  std::string DbPath() const { return location_.Folder() + "/qzd.sqlite"; }
  const API& api() const { return *api_; }
  // Serves the requests from now on through `store`, which passes on to
  // Store() (a test's seam for faults).
  void ServeThrough(store::Store& store) {
    auto api = API::Create(store, settings_);
    EXPECT_TRUE(api) << api.error().Text();
    if (api) api_ = std::move(*api);
  }

  Response Call(std::string method, std::string target, std::string body = "",
                std::vector<std::pair<std::string, std::string>> headers = {}) {
    Request r;
    r.method = std::move(method);
    size_t query = target.find('?');
    r.rawPath = target.substr(0, query);
    if (query != std::string::npos) r.rawQuery = target.substr(query + 1);
    r.headers["Host"] = kHost;
    for (auto& [name, value] : headers) r.headers[name] = value;
    r.body = std::move(body);
    r.remoteAddress = remoteAddress;
    return api_->Handle(r);
  }

  Response Lookup(std::string_view email, std::string_view keyID, std::string_view device = kDevice,
                  std::string_view format = "A3") {
    return Call("GET", "/api/v2/auth/" + url::PathEscape(email) + "/" + std::string(format) + "/" +
                           std::string(keyID) + "/" + std::string(device));
  }

  Response RegisterDevice(std::string_view sessionID, std::string_view device = kDevice) {
    return Call("POST", "/api/v1/device", json::Encode(deviceRecord(std::string(device))),
                {{protocol::kSessionIDHeader, std::string(sessionID)}});
  }

  // A session request: session header and MAC, body sealed when given.
  Response SessionCall(ClientSession& s, std::string method, std::string target,
                       std::optional<std::string> plaintext = std::nullopt) {
    std::string requestID = std::to_string(++s.requestID);
    return Call(method, target, plaintext ? s.Seal(*plaintext) : "", SessionHeaders(s, method, target, requestID));
  }

  // A signed upload: the body is the raw bytes, not sealed.
  Response Upload(ClientSession& s, std::string body) {
    std::string requestID = std::to_string(++s.requestID);
    auto headers = SessionHeaders(s, "POST", "/api/v2/file", requestID);
    headers.push_back({protocol::kContentTypeHeader, protocol::kOctetStream});
    return Call("POST", "/api/v2/file", std::move(body), headers);
  }

  // The session header and the MAC header of a session request.
  std::vector<std::pair<std::string, std::string>> SessionHeaders(const ClientSession& s, const std::string& method,
                                                                  const std::string& target,
                                                                  const std::string& requestID) {
    size_t query = target.find('?');
    std::string path = target.substr(0, query);
    std::string rawQuery = query == std::string::npos ? "" : target.substr(query + 1);
    std::string mac = protocol::RequestMAC(s.key, protocol::MACMessage(s.id, method, kHost, path, rawQuery, requestID));
    return {{protocol::kSessionIDHeader, s.id}, {protocol::kMACHeader, "v1|" + requestID + "|" + mac}};
  }

  // Lookup (registering the device when needed), SRP exchange, verification.
  SigninAttempt SignIn(std::string email, std::string password, std::string secretKey,
                       std::string device = kDevice) {
    SigninAttempt a = StartSignIn(email, password, secretKey, device);
    if (!a.session.key.empty()) FinishSignIn(a, device);
    return a;
  }

  // Lookup and SRP exchange only.
  SigninAttempt StartSignIn(std::string email, std::string password, std::string secretKey,
                            std::string device = kDevice) {
    SigninAttempt a;
    auto key = crypto::FindAccountKey(secretKey);
    EXPECT_TRUE(key);
    a.lookup = Lookup(email, (*key)->UUID(), device);
    if (a.lookup.status != 200) return a;
    auto reply = parse(a.lookup);
    if (registerDevices && reply.value("status", "") == "device-not-registered") {
      EXPECT_EQ(RegisterDevice(reply["sessionID"].get<std::string>(), device).status, 200);
      a.lookup = Lookup(email, (*key)->UUID(), device);
      reply = parse(a.lookup);
    }
    if (!reply.contains("sessionID")) return a;  // redirected to another address
    a.session.id = reply["sessionID"];
    auto auth = crypto::UserAuth::FromJSON(reply["userAuth"]);
    EXPECT_TRUE(auth);
    auto srp = crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(email, password, *key, *auth,
                                                                         a.session.id);
    EXPECT_TRUE(srp) << srp.error().Text();
    json::Writer exchange;
    exchange.BeginObject().Member("sessionID", a.session.id).Member("userA", srp->HexA()).EndObject();
    Response b = Call("POST", "/api/v1/auth", exchange.Take(), {{protocol::kSessionIDHeader, a.session.id}});
    EXPECT_EQ(b.status, 200) << b.body;
    if (b.status != 200) return a;
    EXPECT_EQ(parse(b)["sessionID"], a.session.id);
    EXPECT_TRUE(srp->SetB(parse(b)["userB"].get<std::string>()));
    a.session.key = *srp->SessionRawKey();
    return a;
  }

  // The verification request of a started sign-in.
  void FinishSignIn(SigninAttempt& a, std::string device = kDevice) {
    auto reply = parse(a.lookup);
    json::Writer verify;
    verify.BeginObject()
        .Member("sessionID", a.session.id)
        .Member("clientVerifyHash", protocol::ClientVerifyHash(reply["accountKeyUuid"].get<std::string>(), a.session.id))
        .Member("client", "Vantrel CLI/030001")
        .Member("device", deviceRecord(device))
        .EndObject();
    a.verify = Call("POST", "/api/v2/auth/verify", a.session.Seal(verify.str()),
                    {{protocol::kSessionIDHeader, a.session.id}});
    if (a.verify.status == 200) a.verified = a.session.Open(a.verify);
  }

  SigninAttempt SignInOwner() { return SignIn(account.email, kPassword, account.secretKey); }

  int64_t now = 1700000000;
  admin::Provisioned account;
  // Whether sign-ins register an unknown device as the lookup asks.
  bool registerDevices = true;
  // The address that requests come from.
  std::string remoteAddress = "192.0.2.1";

 private:
  ::qz::testing::StoreLocation location_;
  Settings settings_;
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<API> api_;
};

}  // namespace qz::qzd::api
