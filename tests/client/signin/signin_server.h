// A scripted account server for the sign-in tests: it runs the real SRP
// exchange for one user and answers every other step as the test sets it,
// remembering every request it was sent. Like a real server, it keeps the
// user's verifier under the address it last redirected the user to.
#pragma once

#include <httplib.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/api/test_server.h"
#include "qz/base64/base64.h"
#include "qz/big/int.h"
#include "qz/crypto/derivation.h"
#include "qz/crypto/sha/sha.h"
#include "qz/crypto/srp_client.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/srp/group.h"
#include "qz/srp/srp.h"

namespace qz::client::signin::testing {

using api::testing::SeenRequest;

// The one user the server knows.
struct SigninUser {
  std::string email = "wendy@example.com";
  std::string password = "pass word";
  std::string secretKey = "A3-GK8W2D-R7KQ2W-M4XH9-PZ3CT-J8EVB-N6SLF";
  crypto::UserAuth auth{"SRPg-4096", "PBES2g-HS256", 100, "c2FsdHNhbHRzYWx0"};
  std::string uuid = "USERUUID";
};

class SigninServer {
 public:
  static constexpr char kSessionID[] = "VQ4JQM5DNFBOZM2SYE4XWVSKRU";

  explicit SigninServer(SigninUser user = {}) : user_(std::move(user)), accountEmail_(user_.email) {
    server_.Start([this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
  }
  SigninServer(const SigninServer&) = delete;
  SigninServer& operator=(const SigninServer&) = delete;

  int Port() const { return server_.Port(); }
  std::string BaseURL() const { return server_.BaseURL(); }
  const SigninUser& User() const { return user_; }

  // The usual lookup reply; tests change members of it.
  nlohmann::json LookupReply() const {
    return {{"status", "ok"},
            {"sessionID", kSessionID},
            {"accountKeyFormat", "A3"},
            {"accountKeyUuid", "GK8W2D"},
            {"userAuth", nlohmann::json::parse(json::Encode(user_.auth))}};
  }

  // The script: lookups answer from the queue, then with LookupReply().
  std::deque<nlohmann::json> lookups;
  int deviceStatus = 200;
  int reauthorizeStatus = 200;
  std::optional<nlohmann::json> mfa;  // the "mfa" member of the verification reply
  bool wrongServerHash = false;
  std::string expectedCode = "123456";
  std::deque<std::string> duoStatuses;  // then "pending"
  int duoCheckFailsAfter = -1;  // polls answered before the server fails them

  nlohmann::json keySets = {{"version", 1}, {"keysets", {{{"uuid", "P"}, {"encryptedBy", "mp"}}}}};

  // A hostile step: when it returns true, its reply is sent instead of the
  // scripted one. It runs on the server's thread, under the server's lock.
  std::function<bool(const httplib::Request&, httplib::Response&)> intercept;
  // The text encrypted under the coming session's key, as the server's
  // encrypted replies are; for use inside `intercept`.
  // Without an SRP exchange (one a test answered itself) there is no key,
  // and the text is an empty object.
  std::string Sealed(const std::string& plaintext) const {
    auto sealed = key().Encrypt(plaintext);
    return sealed ? json::Encode(*sealed) : "{}";
  }

  struct Seen : SeenRequest {
    std::string plaintext;  // the decrypted body of an encrypted request
  };
  std::vector<Seen> Requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // The requests whose path starts with the prefix.
  std::vector<Seen> Requests(const std::string& prefix) const {
    std::vector<Seen> out;
    for (const Seen& s : Requests())
      if (s.path.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }

 private:
  static std::string hashOfHashes(std::string_view a, std::string_view b) {
    return base64::RawURLEncode(crypto::sha::Sha256(crypto::sha::Sha256(a) + crypto::sha::Sha256(b)));
  }

  crypto::SymmetricKey key() const { return crypto::NewSessionSymmetricKey(kSessionID, srpKey_); }

  big::Int verifier() const {
    auto key = crypto::FindAccountKey(user_.secretKey);
    return *crypto::ComputeVerifier(accountEmail_, user_.password, **key, user_.auth);
  }

  void encrypted(httplib::Response& res, const nlohmann::json& reply) {
    res.set_content(Sealed(reply.dump()), "application/json");
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    Seen seen{{req.method, req.path, req.headers, req.body}, ""};
    const std::string& path = req.path;
    if (intercept && intercept(req, res)) {
      seen_.push_back(std::move(seen));
      return;
    }
    if (path.rfind("/api/v2/auth/verify", 0) != 0 && path.rfind("/api/v2/auth/", 0) == 0) {
      nlohmann::json reply = lookups.empty() ? LookupReply() : lookups.front();
      if (!lookups.empty()) lookups.pop_front();
      if (reply.contains("newEmail")) accountEmail_ = reply["newEmail"];
      res.set_content(reply.dump(), "application/json");
    } else if (path == "/api/v1/device" || path.ends_with("/reauthorize")) {
      res.status = path == "/api/v1/device" ? deviceStatus : reauthorizeStatus;
      res.set_content("{}", "application/json");
    } else if (path == "/api/v1/auth") {
      auto input = nlohmann::json::parse(req.body);
      srp::SRP server = srp::NewSRPServer(srp::KnownGroup(5), verifier(),
                                          big::BigIntFromBytes(input["sessionID"].get<std::string>()));
      big::Int b = server.EphemeralPublic();
      (void)server.SetOthersPublic(big::BigIntFromString(input["userA"].get<std::string>()));
      srpKey_ = server.Key().value_or("");
      res.set_content(nlohmann::json{{"sessionID", kSessionID}, {"userB", b.Hex()}}.dump(), "application/json");
    } else {
      auto message = crypto::jwk::InitJwkMessage(req.body);
      auto plaintext = message ? key().Decrypt(*message) : Result<Bytes>(Fail("no message"));
      if (plaintext) seen.plaintext = *plaintext;
      if (path == "/api/v2/auth/verify") {
        auto input = nlohmann::json::parse(seen.plaintext, nullptr, false);
        std::string clientHash = input.is_object() ? input.value("clientVerifyHash", "") : "";
        std::string serverHash = hashOfHashes(kSessionID, clientHash);
        if (wrongServerHash) serverHash[0] = serverHash[0] == 'A' ? 'B' : 'A';
        nlohmann::json reply = {{"notifier", "N"}, {"accountUuid", "ACCOUNT"}, {"userUuid", user_.uuid}};
        if (mfa) reply["mfa"] = *mfa;
        reply["serverVerifyHash"] = serverHash;
        encrypted(res, reply);
      } else if (path == "/api/v1/auth/mfa") {
        auto input = nlohmann::json::parse(seen.plaintext, nullptr, false);
        if (input.is_object() && input.contains("totp") && input["totp"].value("code", "") == expectedCode) {
          encrypted(res, {{"dsecret", "D"}});
        } else {
          res.status = 401;
          res.set_content(R"({"errorCode":102,"errorMessage":"Wrong one-time password."})", "application/json");
        }
      } else if (path == "/api/v1/auth/duo") {
        encrypted(res, {{"txid", "TX1"}});
      } else if (path == "/api/v1/auth/duo/check" && duoCheckFailsAfter-- == 0) {
        res.status = 500;
        res.set_content(R"({"errorCode":103,"errorMessage":"Duo is down."})", "application/json");
      } else if (path == "/api/v1/auth/duo/check") {
        std::string status = duoStatuses.empty() ? "pending" : duoStatuses.front();
        if (!duoStatuses.empty()) duoStatuses.pop_front();
        encrypted(res, {{"status", status}, {"message", "M"}});
      } else if (path == "/api/v1/account/keysets") {
        encrypted(res, keySets);
      } else {
        res.status = 404;
      }
    }
    seen_.push_back(std::move(seen));
  }

  SigninUser user_;
  std::string accountEmail_;
  Bytes srpKey_;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  qz::testing::LocalHttpServer server_;
};

}  // namespace qz::client::signin::testing
