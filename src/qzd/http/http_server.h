// The HTTP(S) front of qzd, on cpp-httplib: it turns each request into an
// api::Request, hands it to the Api, and logs one line per request on
// standard error. cpp-httplib was chosen over Boost.Beast because it is a
// small dependency already packaged for the platform, uses OpenSSL for TLS,
// and its thread-per-connection pool suits a server whose work is a short
// database transaction per request.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qzd/api/api.h"

namespace httplib {
class Server;
}

namespace qz::qzd::http {

struct ListenAddress {
  std::string host;  // without brackets
  int port = 0;      // 0: any free port
};

// "HOST:PORT" or "[IPv6]:PORT".
Result<ListenAddress> ParseListenAddress(std::string_view text);

struct TlsFiles {
  std::string certificate;  // PEM
  std::string privateKey;   // PEM
};

class HttpServer {
 public:
  static Result<std::unique_ptr<HttpServer>> Create(const api::Api& api, const std::optional<TlsFiles>& tls);
  ~HttpServer();

  // Binds the listening socket; returns the port (the chosen one for 0).
  Result<int> Bind(const ListenAddress& address);
  // "http://host:port" or "https://host:port", once bound.
  std::string BaseUrl() const;

  // Serves until Stop; fails if the server could not run.
  Status Run();
  // Stops a running server; in-flight requests finish first. Safe to call
  // from another thread, also before Run has started listening.
  void Stop();

 private:
  HttpServer(const api::Api& api, std::unique_ptr<httplib::Server> server, bool tls);
  void install();

  const api::Api& api_;
  std::unique_ptr<httplib::Server> server_;
  bool tls_;
  std::string host_;
  int port_ = 0;
  std::mutex logMutex_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> finished_{false};
};

}  // namespace qz::qzd::http
