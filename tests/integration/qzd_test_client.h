// A small client for the qzd integration tests: sign-in over HTTP(S) with
// the client-side crypto, session requests with the MAC, and a self-signed
// certificate for TLS.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "qz/base64/base64.h"
#include "qz/build_settings.h"
#include "qz/crypto/account_key.h"
#include "qz/crypto/sha/sha.h"
#include "qz/crypto/srp_client.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/crypto/user_auth.h"
#include "qz/json/reader.h"
#include "qz/json/writer.h"
#include "qz/protocol/signin.h"
#include "qz/url/escape.h"
#include "support/self_signed_certificate.h"

namespace qz::qzdtest {

inline constexpr char kDevice[] = "q4exbxlbfpzjzc7ynb5xxvbb5a";
inline constexpr char kSessionHeader[] = "X-Quillbrae-Session-ID";

struct Reply {
  int status = 0;  // 0 when the request failed at the transport
  std::string body;
};

inline nlohmann::json Parse(const Reply& r) {
  auto j = json::Parse(r.body);
  return j ? *j : nlohmann::json();
}

// HMAC-SHA256(MAC key, message), first 12 bytes, base64url: the request MAC
// as the client computes it.
inline std::string RequestMAC(std::string_view sessionKey, std::string_view message) {
  Bytes macKey = crypto::sha::HmacSha256(sessionKey, build::kMACPhrase);
  return base64::RawURLEncode(crypto::sha::HmacSha256(macKey, message).substr(0, 12));
}

inline protocol::Device DeviceRecord(const std::string& uuid) {
  return protocol::Device{uuid, "Vantrel CLI", "030001", "integration-host", "amd64", "Linux", "0.0.0",
                               "Vantrel CLI/030001 (linux)"};
}

struct Session {
  std::string id;
  Bytes key;
  uint64_t requestID = 1000;

  crypto::SymmetricKey Key() const { return crypto::NewSessionSymmetricKey(id, key); }
  std::string Seal(std::string_view plaintext) const { return json::Encode(*Key().Encrypt(plaintext)); }
  nlohmann::json Open(const Reply& r) const {
    auto message = crypto::jwk::InitJwkMessage(r.body);
    if (!message) return nullptr;
    auto plain = Key().Decrypt(*message);
    if (!plain) return nullptr;
    auto j = json::Parse(*plain);
    return j ? *j : nlohmann::json();
  }
};

class Client {
 public:
  // `caCert`: trust this certificate (for a self-signed HTTPS server).
  explicit Client(const std::string& baseURL, const std::string& caCert = "")
      : Client(std::vector<std::string>{baseURL}, caCert) {}
  // Several servers of one database on one host, as a load balancer without
  // sticky sessions would use them: each request goes to the next in turn.
  explicit Client(const std::vector<std::string>& baseURLs, const std::string& caCert = "") : url_(baseURLs.at(0)) {
    for (const std::string& baseURL : baseURLs) {
      auto& http = servers_.emplace_back(std::make_unique<httplib::Client>(baseURL));
      if (!caCert.empty()) http->set_ca_cert_path(caCert.c_str());
      http->set_read_timeout(30, 0);
      // Targets are sent as written (callers escape their segments), so
      // that the request MAC covers exactly what the server receives.
      http->set_url_encode(false);
    }
    size_t hostStart = url_.find("://") + 3;
    host_ = url_.substr(hostStart);
  }

  Reply Send(const std::string& method, const std::string& target, const std::string& body = "",
             httplib::Headers headers = {}) {
    httplib::Client& http = *servers_[sent_++ % servers_.size()];
    auto send = [&]() -> httplib::Result {
      if (method == "POST") return http.Post(target.c_str(), headers, body, "application/json");
      if (method == "PUT") return http.Put(target.c_str(), headers, body, "application/json");
      if (method == "DELETE") return http.Delete(target.c_str(), headers, body, "application/json");
      if (method == "PATCH") return http.Patch(target.c_str(), headers, body, "application/json");
      return http.Get(target.c_str(), headers);
    };
    httplib::Result r = send();
    if (!r) return Reply{0, httplib::to_string(r.error())};
    return Reply{r->status, r->body};
  }

  Reply Lookup(const std::string& email, const std::string& keyID, const std::string& device = kDevice) {
    return Send("GET", "/api/v2/auth/" + url::PathEscape(email) + "/A3/" + keyID + "/" + device, "",
                {{kSessionHeader, ""}});
  }

  // A session request with MAC; the body is sealed when given. `macPath`
  // replaces the path the MAC covers (to send a wrong MAC).
  Reply SessionRequest(Session& s, const std::string& method, const std::string& target,
                       std::optional<std::string> plaintext = std::nullopt,
                       std::optional<std::string> macPath = std::nullopt) {
    return Send(method, target, plaintext ? s.Seal(*plaintext) : "", SessionHeaders(s, method, target, macPath));
  }
  // The headers of the session's next request: its session and its MAC.
  httplib::Headers SessionHeaders(Session& s, const std::string& method, const std::string& target,
                                  std::optional<std::string> macPath = std::nullopt) {
    std::string requestID = std::to_string(++s.requestID);
    std::string path = macPath ? *macPath : target.substr(0, target.find('?'));
    std::string query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
    std::string host = host_.substr(0, host_.find(':'));
    std::string message = s.id + "|" + method + "|" + host + path + "?" + query + "|v1|" + requestID;
    return {{kSessionHeader, s.id}, {"X-Quillbrae-MAC", "v1|" + requestID + "|" + RequestMAC(s.key, message)}};
  }

  struct Signin {
    Reply lookup;
    Reply verify;
    Session session;
    nlohmann::json verified;  // decrypted verification reply; null on failure
  };

  // Lookup (registering the device if needed), SRP exchange, verification.
  Signin SignIn(const std::string& email, const std::string& password, const std::string& secretKey,
                const std::string& device = kDevice) {
    Signin s;
    auto key = crypto::FindAccountKey(secretKey);
    EXPECT_TRUE(key);
    if (!key) return s;
    s.lookup = Lookup(email, (*key)->UUID(), device);
    auto reply = Parse(s.lookup);
    if (s.lookup.status == 200 && reply.value("status", "") == "device-not-registered") {
      Reply registered = Send("POST", "/api/v1/device", json::Encode(DeviceRecord(device)),
                              {{kSessionHeader, reply["sessionID"].get<std::string>()}});
      EXPECT_EQ(registered.status, 200) << registered.body;
      s.lookup = Lookup(email, (*key)->UUID(), device);
      reply = Parse(s.lookup);
    }
    if (s.lookup.status != 200 || !reply.contains("sessionID")) return s;
    s.session.id = reply["sessionID"];
    auto auth = crypto::UserAuth::FromJSON(reply["userAuth"]);
    auto srp = crypto::NewSRPWithEmailPasswordAccountKeyUserAuthSessionID(email, password, *key, *auth, s.session.id);
    EXPECT_TRUE(srp);
    if (!srp) return s;
    json::Writer a;
    a.BeginObject().Member("sessionID", s.session.id).Member("userA", srp->HexA()).EndObject();
    Reply b = Send("POST", "/api/v1/auth", a.str(), {{kSessionHeader, s.session.id}});
    EXPECT_EQ(b.status, 200) << b.body;
    if (b.status != 200 || !srp->SetB(Parse(b).value("userB", ""))) return s;
    s.session.key = *srp->SessionRawKey();

    // The client's verification hash: SHA-256 of the two digests.
    using crypto::sha::Sha256;
    std::string clientHash = base64::RawURLEncode(Sha256(Sha256(reply["accountKeyUuid"].get<std::string>()) +
                                                         Sha256(s.session.id)));
    json::Writer v;
    v.BeginObject()
        .Member("sessionID", s.session.id)
        .Member("clientVerifyHash", clientHash)
        .Member("client", "Vantrel CLI/030001")
        .Member("device", DeviceRecord(device))
        .EndObject();
    s.verify = Send("POST", "/api/v2/auth/verify", s.session.Seal(v.str()), {{kSessionHeader, s.session.id}});
    if (s.verify.status != 200) return s;
    s.verified = s.session.Open(s.verify);
    std::string serverHash = base64::RawURLEncode(Sha256(Sha256(s.session.id) + Sha256(clientHash)));
    EXPECT_EQ(s.verified.value("serverVerifyHash", ""), serverHash);
    return s;
  }

  const std::string& URL() const { return url_; }

 private:
  std::string url_;
  std::string host_;
  std::vector<std::unique_ptr<httplib::Client>> servers_;
  size_t sent_ = 0;
};

}  // namespace qz::qzdtest
