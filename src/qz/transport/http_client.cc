#include "qz/transport/http_client.h"

#include <optional>

#include "qz/ascii.h"
#include "qz/transport/http_connection.h"
#include "qz/transport/http_response_reader.h"
#include "qz/transport/http_url.h"

namespace qz::transport {

// Where a request goes: the target, and the proxy in between if any.
struct HTTPClient::Route {
  HTTPURL url;
  std::optional<ProxyAddress> proxy;

  // Requests with equal keys can share a connection.
  std::string Key() const {
    std::string key = url.scheme + " " + url.Authority();
    if (proxy)
      key += " via " + BracketHost(proxy->host) + ":" + std::to_string(proxy->port) + " " +
             proxy->authorization.value_or("");
    return key;
  }
  // Plain HTTP through a proxy sends absolute-form request targets.
  bool AbsoluteForm() const { return proxy && !url.IsTLS(); }
};

namespace {

// "GET" becomes "Get", as the start of an error message.
std::string methodForError(std::string_view method) {
  std::string text;
  for (char c : method) {
    if (!IsHTTPToken(std::string_view(&c, 1))) break;
    text += text.empty() ? c : ToLowerAscii(c);
  }
  return text.empty() ? "Request" : text;
}

}  // namespace

Status ValidateRequest(const HTTPRequest& request) {
  if (!IsHTTPToken(request.method)) return Fail("invalid method");
  for (const auto& header : request.headers) {
    if (!IsHTTPToken(header.name)) return Fail("invalid header name");
    if (!IsValidHeaderValue(header.value))
      return Fail("invalid value for header " + header.name);
    // The client frames the body itself.
    if (EqualsIgnoreCase(header.name, "Content-Length") ||
        EqualsIgnoreCase(header.name, "Transfer-Encoding"))
      return Fail("header " + header.name + " is set by the client");
  }
  return {};
}

namespace {

std::string serializeRequest(const HTTPRequest& request, const HTTPURL& url,
                             const std::optional<ProxyAddress>& proxy, bool absoluteForm) {
  std::string target = absoluteForm ? url.scheme + "://" + url.HostHeader() + url.target
                                    : url.target;
  std::string text = request.method + " " + target + " HTTP/1.1\r\n";
  text += "Host: " + FindHeader(request.headers, "Host").value_or(url.HostHeader()) + "\r\n";
  for (const auto& header : request.headers)
    if (!EqualsIgnoreCase(header.name, "Host"))
      text += header.name + ": " + header.value + "\r\n";
  if (absoluteForm && proxy->authorization)
    text += "Proxy-Authorization: " + *proxy->authorization + "\r\n";
  // A POST, PUT or PATCH without a body still says so, as servers wait for
  // a body they are not told is empty.
  bool expectsBody = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
  if (request.streamedBody)
    text += "Content-Length: " + std::to_string(request.streamedBody->length) + "\r\n";
  else if (request.body || expectsBody)
    text += "Content-Length: " + std::to_string(request.body ? request.body->size() : 0) + "\r\n";
  text += "\r\n";
  if (request.body) text += *request.body;
  return text;
}

// Sends a streamed body, which must hold exactly its announced length.
// `peerStopped` tells a failed write from a failure of the source.
Status writeStreamedBody(HTTPConnection& connection, BodySource& source, bool& peerStopped) {
  constexpr size_t kPiece = 256 * 1024;
  std::string buffer(kPiece, '\0');
  uint64_t sent = 0;
  while (true) {
    QZ_ASSIGN_OR_RETURN(size_t count, source.read(buffer.data(), buffer.size()));
    if (count == 0) break;
    if (count > source.length - sent) return Fail("request body is longer than announced");
    auto written = connection.Write(std::string_view(buffer.data(), count));
    if (!written) {
      peerStopped = true;
      return written;
    }
    sent += count;
  }
  if (sent != source.length) return Fail("request body is shorter than announced");
  return {};
}

// Opens a tunnel to the target through the proxy's CONNECT method.
Status connectTunnel(HTTPConnection& connection, const HTTPURL& url, const ProxyAddress& proxy) {
  std::string authority = url.Authority();
  std::string text = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (proxy.authorization) text += "Proxy-Authorization: " + *proxy.authorization + "\r\n";
  text += "\r\n";
  QZ_RETURN_IF_ERROR(connection.Write(text));
  HTTPReader reader(connection);
  bool http10 = false;
  auto head = ReadResponseHead(reader, http10);
  if (!head) return Fail("proxyconnect: " + head.error().Message());
  if (head->status < 200 || head->status > 299)
    return Fail("proxyconnect: proxy refused the tunnel: " + std::to_string(head->status) +
                (head->reason.empty() ? "" : " " + head->reason));
  // The TLS server cannot speak before our hello: extra bytes are garbage.
  if (reader.Buffered() > 0) return Fail("proxyconnect: unexpected data after proxy response");
  return {};
}

}  // namespace

HTTPClient::HTTPClient(ProxySettings proxies) : proxies_(std::move(proxies)) {}

HTTPClient::~HTTPClient() {
  connection_.reset();
  if (tls_) FreeTLSClientContext(tls_);
}

Error RequestError(std::string_view method, std::string_view url, const Error& reason) {
  return Error(methodForError(method) + " " + QuoteURLForError(url) + ": " + reason.Message());
}

Result<HTTPRequest> NewHTTPRequest(std::string method, std::string_view url) {
  auto parsed = ParseHTTPURL(url);
  if (!parsed) return Fail(RequestError(method, url, parsed.error()));
  return HTTPRequest{.method = std::move(method), .url = std::move(*parsed)};
}

Result<HTTPResponse> HTTPClient::Send(const HTTPRequest& request, const BodySink* sink) {
  SigpipeBlock block;
  auto response = send(request, sink);
  if (!response) return Fail(RequestError(request.method, request.url.String(), response.error()));
  return response;
}

Result<HTTPResponse> HTTPClient::send(const HTTPRequest& request, const BodySink* sink) {
  QZ_RETURN_IF_ERROR(ValidateRequest(request));
  Route route;
  route.url = request.url;
  QZ_ASSIGN_OR_RETURN(route.proxy, ProxyFor(proxies_, route.url));
  std::string wire = serializeRequest(request, route.url, route.proxy, route.AbsoluteForm());

  std::string key = route.Key();
  bool reused = connection_ && connectionKey_ == key && connection_->IsIdleAndOpen() && !request.streamedBody;
  if (!reused) connection_.reset();

  while (true) {
    if (!connection_) {
      QZ_ASSIGN_OR_RETURN(connection_, open(route));
      connectionKey_ = key;
    }
    HTTPReader reader(*connection_);
    uint64_t sentBefore = connection_->Sent();
    auto written = connection_->Write(wire);
    if (written && request.streamedBody) {
      bool peerStopped = false;
      written = writeStreamedBody(*connection_, *request.streamedBody, peerStopped);
      if (!written) {
        // A server that refuses an upload may answer before it has read it
        // all; its answer says more than the broken write.
        auto early = peerStopped ? ReadHTTPResponse(reader, request.maxResponseBodyBytes, sink)
                                 : Result<ReceivedResponse>(Fail(""));
        connection_.reset();
        if (early) return std::move(early->response);
        return std::unexpected(written.error());
      }
    }
    auto received = written ? ReadHTTPResponse(reader, request.maxResponseBodyBytes, sink)
                            : Result<ReceivedResponse>(std::unexpected(written.error()));
    if (!received) {
      bool nothingSent = connection_->Sent() == sentBefore;
      connection_.reset();
      // A kept connection that the server dropped as idle fails before any
      // reply byte. The request goes out once more on a new connection only
      // if the server cannot have acted on it: none of it was sent, or it
      // is a GET, which changes nothing. Nothing else is retried.
      if (reused && reader.Received() == 0 && (nothingSent || request.method == "GET")) {
        reused = false;
        continue;
      }
      return std::unexpected(received.error());
    }
    auto connectionHeader = FindHeader(request.headers, "Connection");
    bool callerCloses = connectionHeader && EqualsIgnoreCase(*connectionHeader, "close");
    if (!received->reusable || reader.Buffered() > 0 || callerCloses) connection_.reset();
    return std::move(received->response);
  }
}

Result<std::unique_ptr<HTTPConnection>> HTTPClient::open(const Route& route) {
  if (!route.proxy) {
    QZ_ASSIGN_OR_RETURN(auto connection, HTTPConnection::Dial(route.url.host, route.url.port));
    if (route.url.IsTLS()) {
      QZ_ASSIGN_OR_RETURN(SSL_CTX * context, tlsContext());
      QZ_RETURN_IF_ERROR(connection->StartTLS(context, route.url.host));
    }
    return connection;
  }
  auto dialed = HTTPConnection::Dial(route.proxy->host, route.proxy->port);
  if (!dialed) return Fail("proxyconnect tcp: " + dialed.error().Message());
  std::unique_ptr<HTTPConnection> connection = std::move(*dialed);
  if (route.url.IsTLS()) {
    QZ_RETURN_IF_ERROR(connectTunnel(*connection, route.url, *route.proxy));
    QZ_ASSIGN_OR_RETURN(SSL_CTX * context, tlsContext());
    QZ_RETURN_IF_ERROR(connection->StartTLS(context, route.url.host));
  }
  return connection;
}

Result<SSL_CTX*> HTTPClient::tlsContext() {
  if (!tls_) {
    QZ_ASSIGN_OR_RETURN(tls_, NewTLSClientContext());
  }
  return tls_;
}

}  // namespace qz::transport
