// A scripted account server for the sign-in tests, behind a fake
// transport: it runs the real SRP exchange for one user and answers every
// other step as the test sets it, remembering every request it was sent.
// Like a real server, it keeps the user's verifier under the address it
// last redirected the user to.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/fake_transport.h"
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

namespace qz::client::fakes {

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
    services_.transport.handler = [this](const SeenRequest& request) { return handle(request); };
  }
  SigninServer(const SigninServer&) = delete;
  SigninServer& operator=(const SigninServer&) = delete;

  // The services that reach this server, and the address it stands at.
  client::Services Services() { return services_.Get(); }
  const std::vector<std::chrono::milliseconds>& Sleeps() const { return services_.clock.sleeps; }
  int Port() const { return 8080; }
  std::string BaseURL() const { return "http://127.0.0.1:8080"; }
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

  // A hostile step: when it gives a reply, that is sent instead of the
  // scripted one.
  std::function<std::optional<transport::HTTPResponse>(const SeenRequest&)> intercept;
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
  std::vector<Seen> Requests() const { return seen_; }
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

  transport::HTTPResponse encrypted(const nlohmann::json& reply) const { return Reply(200, Sealed(reply.dump())); }

  Result<transport::HTTPResponse> handle(const SeenRequest& request) {
    Seen seen{request, ""};
    const std::string& path = request.path;
    if (intercept) {
      if (auto reply = intercept(request)) {
        seen_.push_back(std::move(seen));
        return *reply;
      }
    }
    transport::HTTPResponse res = Reply(200, "");
    if (path.rfind("/api/v2/auth/verify", 0) != 0 && path.rfind("/api/v2/auth/", 0) == 0) {
      nlohmann::json reply = lookups.empty() ? LookupReply() : lookups.front();
      if (!lookups.empty()) lookups.pop_front();
      if (reply.contains("newEmail")) accountEmail_ = reply["newEmail"];
      res.body = reply.dump();
    } else if (path == "/api/v1/device" || path.ends_with("/reauthorize")) {
      res.status = path == "/api/v1/device" ? deviceStatus : reauthorizeStatus;
      res.body = "{}";
    } else if (path == "/api/v1/auth") {
      auto input = nlohmann::json::parse(request.body);
      srp::SRP server = srp::NewSRPServer(srp::KnownGroup(5), verifier(),
                                          big::BigIntFromBytes(input["sessionID"].get<std::string>()));
      big::Int b = server.EphemeralPublic();
      (void)server.SetOthersPublic(big::BigIntFromString(input["userA"].get<std::string>()));
      srpKey_ = server.Key().value_or("");
      res.body = nlohmann::json{{"sessionID", kSessionID}, {"userB", b.Hex()}}.dump();
    } else {
      auto message = crypto::jwk::InitJwkMessage(request.body);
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
        res = encrypted(reply);
      } else if (path == "/api/v1/auth/mfa") {
        auto input = nlohmann::json::parse(seen.plaintext, nullptr, false);
        if (input.is_object() && input.contains("totp") && input["totp"].value("code", "") == expectedCode) {
          res = encrypted({{"dsecret", "D"}});
        } else {
          res = Reply(401, R"({"errorCode":102,"errorMessage":"Wrong one-time password."})");
        }
      } else if (path == "/api/v1/auth/duo") {
        res = encrypted({{"txid", "TX1"}});
      } else if (path == "/api/v1/auth/duo/check" && duoCheckFailsAfter-- == 0) {
        res = Reply(500, R"({"errorCode":103,"errorMessage":"Duo is down."})");
      } else if (path == "/api/v1/auth/duo/check") {
        std::string status = duoStatuses.empty() ? "pending" : duoStatuses.front();
        if (!duoStatuses.empty()) duoStatuses.pop_front();
        res = encrypted({{"status", status}, {"message", "M"}});
      } else if (path == "/api/v1/account/keysets") {
        res = encrypted(keySets);
      } else {
        res.status = 404;
      }
    }
    seen_.push_back(std::move(seen));
    return res;
  }

  SigninUser user_;
  std::string accountEmail_;
  Bytes srpKey_;
  std::vector<Seen> seen_;
  FakeServices services_;
};

}  // namespace qz::client::fakes
