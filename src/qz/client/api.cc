#include "qz/client/api.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "qz/ascii.h"
#include "qz/build_settings.h"
#include "qz/client/identity.h"
#include "qz/client/update.h"
#include "qz/protocol/errors.h"
#include "qz/protocol/headers.h"
#include "qz/protocol/request_mac.h"
#include "qz/url/escape.h"

namespace qz::client {
namespace {

class SystemClockImpl final : public Clock {
 public:
  json::Time Now() const override { return json::Time::Now(); }
  void Sleep(std::chrono::milliseconds duration) const override { std::this_thread::sleep_for(duration); }
};

// One path segment as sent: percent-escaped, so that text from the user,
// the server or an item (a document ID that another vault member wrote)
// cannot add segments, a query or a fragment. "." and ".." are escaped
// whole, since a URL resolver would step through them. Identifiers are
// sent unchanged.
std::string escapedSegment(std::string_view text) {
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  return url::PathEscape(text);
}

// A request's target as sent (escaped path and query), and the parts of it
// that the request MAC signs: the path as the server decodes it, and the
// query as sent.
struct Target {
  std::string sent;
  std::string decodedPath;
  std::string rawQuery;
};

Target targetOf(const protocol::Endpoint& endpoint, Segments segments, Query query) {
  std::vector<std::string> escaped(segments.begin(), segments.end());
  for (std::string& text : escaped) text = escapedSegment(text);
  std::vector<std::string_view> views(escaped.begin(), escaped.end());
  Target target;
  target.sent = protocol::Target(endpoint, views, query);
  target.decodedPath = protocol::Target(endpoint, segments);
  if (size_t mark = target.sent.find('?'); mark != std::string::npos) target.rawQuery = target.sent.substr(mark + 1);
  return target;
}

// Only a JSON object reads as a reply; null, lists and scalars do not.
std::optional<protocol::ErrorReply> readErrorReply(std::string_view body) {
  auto value = json::Parse(body);
  if (!value || !value->is_object()) return std::nullopt;
  auto reply = json::Read<protocol::ErrorReply>(*value);
  if (!reply) return std::nullopt;
  return *reply;
}

int clampToInt(int64_t code) {
  if (code > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (code < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(code);
}

// For a deprecated interface, offer the latest download if the update
// service names one; its failure leaves the message as it was.
std::string deprecationMessage(std::string message, transport::Transport& transport) {
  auto latest = CheckForUpdate(transport, BetaValue(false));
  if (latest && latest->Sources && !latest->Sources->empty())
    return "Deprecated API. Please download our latest version here: " + latest->Sources->front().URL;
  return message;
}

}  // namespace

const Clock& SystemClock() {
  static const SystemClockImpl clock;
  return clock;
}

Result<QzURL> QzURL::New(std::string_view address) {
  // Only the exact lower-case "http" counts as a scheme the user typed; an
  // account name like "httpteam" is therefore taken as a URL as well.
  std::string text = address.starts_with("http") ? std::string(address) : "https://" + std::string(address);
  QZ_ASSIGN_OR_RETURN(url::ParsedURL parsed, url::ParseURL(text));
  // A bare account name gets the service's domain: "acct" is
  // acct.vantrel.com. The suffix goes after the host name and before the
  // port ("box:3000" is box.vantrel.com:3000), since after the port it
  // could never make an address; a local server ("localhost") and an IPv6
  // literal are named as they are.
  std::string hostname = parsed.Hostname();
  bool named = hostname.find('.') != std::string::npos || parsed.Host.starts_with('[') ||
               EqualsIgnoringAsciiCase(hostname, "localhost");
  if (!named) {
    std::string port = parsed.Port();
    parsed.Host = port.empty() ? parsed.Host + build::kDomainSuffix : hostname + build::kDomainSuffix + ":" + port;
  }
  return QzURL(std::move(parsed));
}

std::string QzURL::Shorthand() const { return url_.Host.substr(0, url_.Host.find('.')); }

std::string QzURL::String() const { return url_.Scheme + "://" + url_.Host; }

std::optional<Error> ServerError(int status, std::string_view body, transport::Transport& transport) {
  std::optional<protocol::ErrorReply> reply = readErrorReply(body);
  if (status == 200) {
    if (!reply || reply->ErrorCode == 0) return std::nullopt;
    return Error::Qz(clampToInt(reply->ErrorCode), reply->ErrorMessage);
  }

  int code = reply ? clampToInt(reply->ErrorCode) : protocol::ErrorCodeForStatus(status);
  std::string message = reply ? reply->ErrorMessage : "";
  if (message.empty()) message = protocol::MessageForCode(code);
  if (code == protocol::kDeprecatedAPICode) message = deprecationMessage(std::move(message), transport);
  return Error::Qz(status, std::move(message));
}

API::API(Services services, std::string_view address) : services_(services) {
  auto parsed = QzURL::New(address);
  if (!parsed) {
    addressError_ = parsed.error();
    return;
  }
  origin_ = parsed->String();
  base_ = transport::ParseHTTPURL(origin_);
}

API::API(Services services, QzSession session) : API(services, session.RawURL) {
  session_ = std::move(session);
}

Result<transport::HTTPRequest> API::build(const Outgoing& out) const {
  if (addressError_) return Fail(*addressError_);
  Target target = targetOf(out.endpoint, out.segments, out.query);
  std::string_view method = out.endpoint.method;
  // Where the transport would have failed, it fails the same way here.
  if (!base_) return Fail(transport::RequestError(method, origin_ + target.sent, base_.error()));

  transport::HTTPRequest request;
  request.method = std::string(method);
  request.url = *base_;
  request.url.target = target.sent;
  const QzClient client;
  request.headers = {
      {protocol::kSessionIDHeader, std::string(out.sessionID)},
      {protocol::kUserAgentHeader, client.UserAgent()},
      {protocol::kClientHeader, client.Descriptor()},
  };
  if (out.signedWithMAC) {
    // One ID for both the header and the signed message, which covers the
    // host, path and query of the very URL that is sent.
    std::string requestID = session_->NextRequestIDAt(Now());
    std::string message = protocol::MACMessage(out.sessionID, method, request.url.HostHeader(), target.decodedPath,
                                               target.rawQuery, requestID);
    std::string mac = protocol::RequestMAC(session_->RawKey, message);
    request.headers.push_back({protocol::kMACHeader, protocol::MACHeaderValue(requestID, mac)});
  }
  for (const auto& header : out.headers) request.headers.push_back(header);
  request.body = out.body;
  request.streamedBody = out.stream;
  request.maxResponseBodyBytes = out.maxReplyBytes;
  return request;
}

Result<Bytes> API::exchange(const Outgoing& out) {
  QZ_ASSIGN_OR_RETURN(transport::HTTPRequest request, build(out));
  QZ_ASSIGN_OR_RETURN(transport::HTTPResponse response, services_.transport.Do(request));
  if (auto error = ServerError(response.status, response.body, services_.transport)) return Fail(std::move(*error));
  return std::move(response.body);
}

Result<Bytes> API::sessionExchange(const protocol::Endpoint& endpoint, Segments segments, const Body& body,
                                   Query query) {
  std::optional<Bytes> sealed;
  if (body.JSON()) {
    QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage message, session_->EncryptionKey().Encrypt(*body.JSON()));
    sealed = json::Encode(message);
  }
  return exchange({.endpoint = endpoint, .segments = segments, .query = query, .sessionID = session_->UUID,
                   .signedWithMAC = true, .body = std::move(sealed)});
}

Result<Bytes> API::open(std::string_view reply) const {
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage message, crypto::jwk::InitJwkMessage(reply));
  return session_->EncryptionKey().Decrypt(message);
}

Result<Bytes> API::CallForPlaintext(const protocol::Endpoint& endpoint, Segments segments, const Body& body,
                                    Query query) {
  QZ_ASSIGN_OR_RETURN(Bytes reply, sessionExchange(endpoint, segments, body, query));
  return open(reply);
}

Result<Bytes> API::upload(const protocol::Endpoint& endpoint, transport::BodySource& source,
                          std::string_view contentType) {
  return exchange({.endpoint = endpoint, .sessionID = session_->UUID, .signedWithMAC = true, .stream = &source,
                   .headers = {{protocol::kContentTypeHeader, std::string(contentType)}}});
}

Status API::Download(const protocol::Endpoint& endpoint, Segments segments, std::string_view accept,
                     uint64_t maxBytes, const transport::BodySink& sink) {
  QZ_ASSIGN_OR_RETURN(transport::HTTPRequest request,
                      build({.endpoint = endpoint, .segments = segments, .sessionID = session_->UUID,
                             .signedWithMAC = true, .headers = {{protocol::kAcceptHeader, std::string(accept)}},
                             .maxReplyBytes = maxBytes}));
  QZ_ASSIGN_OR_RETURN(transport::HTTPResponse response, services_.transport.Do(request, sink));
  if (response.status != 200) {
    if (auto error = ServerError(response.status, response.body, services_.transport)) return Fail(std::move(*error));
  }
  return {};
}

Result<Bytes> API::sealedExchange(const protocol::Endpoint& endpoint, std::string_view sessionID,
                                  const crypto::SymmetricKey& key, const Body& body) {
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage sealed, key.Encrypt(body.JSON().value_or("")));
  QZ_ASSIGN_OR_RETURN(Bytes reply,
                      exchange({.endpoint = endpoint, .sessionID = sessionID, .body = json::Encode(sealed)}));
  QZ_ASSIGN_OR_RETURN(crypto::jwk::JwkMessage message, crypto::jwk::InitJwkMessage(reply));
  return key.Decrypt(message);
}

}  // namespace qz::client
