// The client's context: one per invocation, made once from the restored
// session (during sign-in, from the account's address). Every request to
// the account server goes through it: a call takes the method from the
// endpoint's row, builds the URL once from the parsed base URL, signs that
// same URL with the request MAC, seals the body under the session key,
// sends it through the invocation's transport and opens the reply. A
// server error reply becomes a server error (Error::Qz), whose code the
// program exits with.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "qz/client/session.h"
#include "qz/crypto/symmetric_key.h"
#include "qz/error.h"
#include "qz/json/reader.h"
#include "qz/json/time.h"
#include "qz/json/writer.h"
#include "qz/log/qz_logger.h"
#include "qz/protocol/endpoints.h"
#include "qz/transport/http_client.h"
#include "qz/url/parsed_url.h"

namespace qz::client {

// The clock an invocation reads and waits with; tests fix it.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual json::Time Now() const = 0;
  // The pause between the polls of a Duo approval.
  virtual void Sleep(std::chrono::milliseconds duration) const = 0;
};

// The system's clock, in the local time zone.
const Clock& SystemClock();

// What an invocation talks and waits through, owned by the entry point.
struct Services {
  transport::Transport& transport;
  const Clock& clock;
  const log::QZLogger& log;
};

// The account server's base address, made from the address the user typed.
class QzURL {
 public:
  // An address without its own "http" prefix gets "https://"; a host
  // without a dot gets the service's domain suffix. Fails only when the
  // address does not parse as a URL.
  static Result<QzURL> New(std::string_view address);

  // The first label of the host ("team" of "team.example.com").
  std::string Shorthand() const;
  // "scheme://host", port included; path, query and fragment never are.
  std::string String() const;

 private:
  explicit QzURL(url::ParsedURL url) : url_(std::move(url)) {}

  url::ParsedURL url_;
};

// Whether a reply is an error, and which. Status 200 is an error only when
// its body is a JSON object with a non-zero "errorCode"; every other status
// is always one, coded with the HTTP status itself. For an interface the
// server calls deprecated, the update service is asked (through
// `transport`) for a download to offer.
std::optional<Error> ServerError(int status, std::string_view body, transport::Transport& transport);

// What a reply can be read into: a record, a list of records, a generic
// JSON value, or any other value the JSON reader knows.
template <class T>
concept ReplyTarget = std::default_initializable<T> &&
                      requires(const nlohmann::json& v, T& out) { json::ReadValue(v, out, "reply"); };

// Reads reply JSON into a target; null leaves it empty.
template <ReplyTarget T>
Result<T> ReadReply(std::string_view text) {
  QZ_ASSIGN_OR_RETURN(nlohmann::json value, json::Parse(text));
  T out{};
  if (!value.is_null()) QZ_RETURN_IF_ERROR(json::ReadValue(value, out, "reply"));
  return out;
}

// A call's path segments, filled in order into the endpoint's "{}". Each
// goes out percent-escaped as one segment, so that text from the user, the
// server or an item cannot add segments, a query or a fragment.
using Segments = std::initializer_list<std::string_view>;
// A call's query values, in the order of the endpoint's parameter names,
// sent as given.
using Query = std::initializer_list<std::string_view>;

// A request body: a record, written as JSON; or none.
class Body {
 public:
  Body() = default;
  template <class Record>
  Body(const Record& record) : json_(json::Encode(record)) {}  // a record converts to its body

  const std::optional<Bytes>& JSON() const { return json_; }

 private:
  std::optional<Bytes> json_;
};

class API {
 public:
  // For the requests of sign-in, before a session exists: the account at
  // `address` (as QzURL::New reads it). The address is parsed here, once;
  // one that does not parse fails every request with its error.
  API(Services services, std::string_view address);
  // For session requests, to the session's server.
  API(Services services, QzSession session);

  const log::QZLogger& Log() const { return services_.log; }
  const Clock& GetClock() const { return services_.clock; }
  json::Time Now() const { return services_.clock.Now(); }
  // The session (only for an API made with one).
  const QzSession& Session() const { return *session_; }

  // A session request: signed with the request MAC; a body goes sealed
  // under the session key. The reply must be a message sealed under that
  // key: Call<T> opens it and reads it as T, Call<> only checks its form.
  template <class T = void>
  Result<T> Call(const protocol::Endpoint& endpoint, Segments segments = {}, const Body& body = {}, Query query = {}) {
    if constexpr (std::is_void_v<T>) {
      QZ_ASSIGN_OR_RETURN(Bytes reply, sessionExchange(endpoint, segments, body, query));
      QZ_RETURN_IF_ERROR(crypto::jwk::InitJwkMessage(reply));
      return {};
    } else {
      QZ_ASSIGN_OR_RETURN(Bytes plaintext, CallForPlaintext(endpoint, segments, body, query));
      return ReadReply<T>(plaintext);
    }
  }
  // The same, with the opened reply unread.
  Result<Bytes> CallForPlaintext(const protocol::Endpoint& endpoint, Segments segments = {}, const Body& body = {},
                                 Query query = {});
  // A session request whose body is streamed from `source` as it is sent
  // (a document), with its content type; the reply opened and read as T.
  template <ReplyTarget T>
  Result<T> Upload(const protocol::Endpoint& endpoint, transport::BodySource& source, std::string_view contentType) {
    QZ_ASSIGN_OR_RETURN(Bytes reply, upload(endpoint, source, contentType));
    QZ_ASSIGN_OR_RETURN(Bytes plaintext, open(reply));
    return ReadReply<T>(plaintext);
  }
  // A session request whose reply body, of at most `maxBytes`, goes to
  // `sink` as it arrives (a document); an error reply is read whole.
  Status Download(const protocol::Endpoint& endpoint, Segments segments, std::string_view accept, uint64_t maxBytes,
                  const transport::BodySink& sink);

  // A request of sign-in, before the session: no MAC, and `sessionID`
  // names the sign-in session (empty for the lookup). Body and reply are
  // plain JSON: SigninCall<T> reads the reply as T, SigninCall<> not at all.
  template <class T = void>
  Result<T> SigninCall(const protocol::Endpoint& endpoint, Segments segments, std::string_view sessionID,
                       const Body& body = {}) {
    QZ_ASSIGN_OR_RETURN(Bytes reply, exchange({.endpoint = endpoint, .segments = segments, .sessionID = sessionID,
                                               .body = body.JSON()}));
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return ReadReply<T>(reply);
    }
  }
  // A sign-in request whose body and reply are sealed under `key`, the key
  // the coming session will have; still without a MAC.
  template <ReplyTarget T>
  Result<T> SigninSealedCall(const protocol::Endpoint& endpoint, std::string_view sessionID,
                             const crypto::SymmetricKey& key, const Body& body) {
    QZ_ASSIGN_OR_RETURN(Bytes plaintext, sealedExchange(endpoint, sessionID, key, body));
    return ReadReply<T>(plaintext);
  }

 private:
  // One request, before it is built.
  struct Outgoing {
    const protocol::Endpoint& endpoint;
    Segments segments = {};
    Query query = {};
    std::string_view sessionID = {};
    bool signedWithMAC = false;
    std::optional<Bytes> body = {};
    transport::BodySource* stream = nullptr;
    transport::HTTPHeaders headers = {};  // after the usual ones
    uint64_t maxReplyBytes = transport::kMaxResponseBodyBytes;
  };

  Result<transport::HTTPRequest> build(const Outgoing& out) const;
  // Sends and reads the whole reply; an error reply fails.
  Result<Bytes> exchange(const Outgoing& out);
  Result<Bytes> sessionExchange(const protocol::Endpoint& endpoint, Segments segments, const Body& body, Query query);
  Result<Bytes> sealedExchange(const protocol::Endpoint& endpoint, std::string_view sessionID,
                               const crypto::SymmetricKey& key, const Body& body);
  Result<Bytes> upload(const protocol::Endpoint& endpoint, transport::BodySource& source,
                       std::string_view contentType);
  // The reply opened with the session key.
  Result<Bytes> open(std::string_view reply) const;

  Services services_;
  std::optional<QzSession> session_;
  // The base URL: the address's error, or where requests go.
  std::optional<Error> addressError_;
  std::string origin_;  // "scheme://host[:port]" as written
  Result<transport::HTTPURL> base_;
};

}  // namespace qz::client
