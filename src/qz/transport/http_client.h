// The process's HTTP/1.1 client: plain HTTP and HTTPS over OpenSSL, one
// connection kept alive across the requests of a command, proxies from the
// environment. Used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "qz/error.h"
#include "qz/transport/http_message.h"
#include "qz/transport/http_proxy.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace qz::transport {

class HttpConnection;

class HttpClient {
 public:
  explicit HttpClient(ProxySettings proxies = ProxySettings::FromEnvironment());
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request and reads the whole response, whatever its status.
  // Adds Host and, with a body, Content-Length; nothing else. Failures read
  // like `Get "https://host/path": dial tcp: lookup host: ...` and never
  // carry header values or bodies.
  Result<HttpResponse> Do(const HttpRequest& request);
  // The same, but the body of a 200 response goes to `sink` as it arrives;
  // any other response keeps its body in memory. A streamed request body
  // is always sent on a new connection, as it cannot be sent twice.
  Result<HttpResponse> Do(const HttpRequest& request, const BodySink& sink);

 private:
  struct Route;

  Result<HttpResponse> send(const HttpRequest& request, const BodySink* sink);
  Result<std::unique_ptr<HttpConnection>> open(const Route& route);
  Result<SSL_CTX*> tlsContext();

  ProxySettings proxies_;
  SSL_CTX* tls_ = nullptr;  // made at the first HTTPS connection
  std::unique_ptr<HttpConnection> connection_;
  std::string connectionKey_;  // the route the kept connection serves
};

// The one client of the process, made on first use and never destroyed, so
// no exit-time teardown races OpenSSL's own clean-up.
HttpClient& DefaultHttpClient();

}  // namespace qz::transport
