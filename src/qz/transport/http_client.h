// The process's HTTP/1.1 client: plain HTTP and HTTPS over OpenSSL, one
// connection kept alive across the requests of a command, proxies from the
// environment. Used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/transport/http_message.h"
#include "qz/transport/http_proxy.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace qz::transport {

class HTTPConnection;

// What sends requests and reads their responses: the HTTP client below, or
// a test's stand-in. Failures read like `Get "https://host/path": dial tcp:
// lookup host: ...` and never carry header values or bodies.
class Transport {
 public:
  virtual ~Transport() = default;

  // Sends the request and reads the whole response, whatever its status.
  Result<HTTPResponse> Do(const HTTPRequest& request) { return Send(request, nullptr); }
  // The same, but the body of a 200 response goes to `sink` as it arrives;
  // any other response keeps its body in memory.
  Result<HTTPResponse> Do(const HTTPRequest& request, const BodySink& sink) { return Send(request, &sink); }

 protected:
  virtual Result<HTTPResponse> Send(const HTTPRequest& request, const BodySink* sink) = 0;
};

// Whether the client can send the request as it is: a method and header
// names that are tokens, header values without line breaks, and no framing
// header (Content-Length, Transfer-Encoding), which the client writes
// itself. A caller's text can thus never smuggle headers or requests into
// the stream.
Status ValidateRequest(const HTTPRequest& request);

// A request to the URL text with no headers and no body. A URL that does
// not parse fails as the transport's errors read:
// `Get "ftp://host/": unsupported protocol scheme "ftp"`.
Result<HTTPRequest> NewHTTPRequest(std::string method, std::string_view url);

// The error of a failed request: the method as a word ("Get"), the URL
// quoted, and the reason.
Error RequestError(std::string_view method, std::string_view url, const Error& reason);

class HTTPClient final : public Transport {
 public:
  explicit HTTPClient(ProxySettings proxies = ProxySettings::FromEnvironment());
  ~HTTPClient() override;
  HTTPClient(const HTTPClient&) = delete;
  HTTPClient& operator=(const HTTPClient&) = delete;

 protected:
  // Adds Host and, with a body, Content-Length; nothing else. A streamed
  // request body is always sent on a new connection, as it cannot be sent
  // twice.
  Result<HTTPResponse> Send(const HTTPRequest& request, const BodySink* sink) override;

 private:
  struct Route;

  Result<HTTPResponse> send(const HTTPRequest& request, const BodySink* sink);
  Result<std::unique_ptr<HTTPConnection>> open(const Route& route);
  Result<SSL_CTX*> tlsContext();

  ProxySettings proxies_;
  SSL_CTX* tls_ = nullptr;  // made at the first HTTPS connection
  std::unique_ptr<HTTPConnection> connection_;
  std::string connectionKey_;  // the route the kept connection serves
};

}  // namespace qz::transport
