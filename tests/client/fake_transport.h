// What the tests of client operations talk through instead of a network:
// a transport that remembers every request and answers as the test says,
// a clock that stands still, and the services that bundle them with a
// logger that writes nowhere.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qz/client/api.h"
#include "qz/transport/http_client.h"
#include "qz/url/escape.h"

namespace qz::client::fakes {

// A request as the transport was handed it.
struct SeenRequest {
  std::string method;
  std::string url;     // as sent: scheme, host and target
  std::string target;  // the path and query as sent
  std::string path;    // the path as the server decodes it
  transport::HTTPHeaders headers;
  std::string body;  // a streamed body read whole
  uint64_t maxResponseBodyBytes = 0;

  std::string Header(std::string_view name) const { return transport::FindHeader(headers, name).value_or(""); }
  bool HasHeader(std::string_view name) const { return transport::FindHeader(headers, name).has_value(); }
};

inline transport::HTTPResponse Reply(int status, std::string body) {
  transport::HTTPResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

class FakeTransport final : public transport::Transport {
 public:
  // Every request gets this reply, unless a handler is set.
  void Reply(int status, std::string body) { reply_ = fakes::Reply(status, std::move(body)); }
  // Answers each request; a failure stands for a transport error.
  std::function<Result<transport::HTTPResponse>(const SeenRequest&)> handler;

  const std::vector<SeenRequest>& Seen() const { return seen_; }
  const SeenRequest& Last() const { return seen_.back(); }
  // "METHOD target" of every request, in order.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& r : seen_) lines.push_back(r.method + " " + r.target);
    return lines;
  }

 protected:
  Result<transport::HTTPResponse> Send(const transport::HTTPRequest& request,
                                       const transport::BodySink* sink) override {
    // What the HTTP client would refuse to send, this refuses too.
    if (auto valid = transport::ValidateRequest(request); !valid)
      return Fail(transport::RequestError(request.method, request.url.String(), valid.error()));
    SeenRequest seen{request.method, request.url.String(), request.url.target, "", request.headers,
                     request.body.value_or(""), request.maxResponseBodyBytes};
    std::string_view path = std::string_view(seen.target).substr(0, seen.target.find('?'));
    seen.path = url::Unescape(path, url::Encoding::kPath).value_or("(undecodable)");
    if (request.streamedBody) {
      std::string piece(1 << 16, '\0');
      while (true) {
        QZ_ASSIGN_OR_RETURN(size_t count, request.streamedBody->read(piece.data(), piece.size()));
        if (count == 0) break;
        seen.body.append(piece, 0, count);
      }
    }
    seen_.push_back(seen);
    QZ_ASSIGN_OR_RETURN(transport::HTTPResponse response, handler ? handler(seen_.back()) : reply_);
    if (sink && response.status == 200) {
      QZ_RETURN_IF_ERROR((*sink)(response.body));
      response.body.clear();
    }
    return response;
  }

 private:
  transport::HTTPResponse reply_ = fakes::Reply(200, "");
  std::vector<SeenRequest> seen_;
};

// A clock that reads one time; waits are noted, not waited.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(json::Time now = json::Time(1700000000, 0)) : now_(now) {}

  json::Time Now() const override { return now_; }
  void Sleep(std::chrono::milliseconds duration) const override { sleeps.push_back(duration); }
  void Set(json::Time now) { now_ = now; }

  mutable std::vector<std::chrono::milliseconds> sleeps;

 private:
  json::Time now_;
};

// A logger that writes nowhere.
inline const log::QZLogger& SilentLogger() {
  static const log::QZLogger logger{log::LineLogger("", nullptr), std::make_shared<const log::LogFlags>()};
  return logger;
}

// The services of a test: the fake transport, the fixed clock and a logger
// that writes nowhere.
struct FakeServices {
  FakeTransport transport;
  FixedClock clock;
  client::Services Get() { return {transport, clock, SilentLogger()}; }
};

// A session to the server at `url`, created at the clock's time with the
// request numbering starting at `firstRequestID`.
inline QzSession TestSession(const std::string& url, json::Time created = json::Time(1700000000, 0),
                             int64_t firstRequestID = 1000) {
  return QzSession(url, "VQ4JQM5DNFBOZM2SYE4XWVSKRU", Bytes(32, '\x5a'), Bytes(32, 'M'), created, firstRequestID);
}

// A reply body sealed under the session's key, as the server sends one.
inline std::string Sealed(const QzSession& session, std::string_view plaintext) {
  return json::Encode(*session.EncryptionKey().Encrypt(plaintext));
}

// The plaintext of a request body sealed under the session's key.
inline std::string Opened(const QzSession& session, std::string_view body) {
  auto message = crypto::jwk::InitJwkMessage(body);
  if (!message) return "(not a message)";
  return session.EncryptionKey().Decrypt(*message).value_or("(does not open)");
}

}  // namespace qz::client::fakes
