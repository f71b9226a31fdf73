// The HTTP(S) front of qzd: it answers each request with the handler (the
// API) and logs one line per request on standard error, without the body,
// the query or any header.
//
// The connections are served by one event loop (ServerLoop) that reads each
// request whole, under a deadline, before a worker runs its handler. With
// a thread per connection instead, each slow or idle peer would hold a
// worker, and a handful of them would stop the server.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "qz/error.h"
#include "qzd/http/listener.h"
#include "qzd/http/request_log.h"
#include "qzd/http/server_loop.h"
#include "qzd/http/tls_context.h"

namespace qz::qzd::http {

class HTTPServer {
 public:
  // `onAccept` sees each accepted socket (for tests). Each request is
  // logged on standard error in `logFormat`, and then handed to `served`
  // when it is set (for the metrics).
  static Result<std::unique_ptr<HTTPServer>> Create(ServerLoop::Handler handler, const std::optional<TLSFiles>& tls,
                                                    ServerLimits limits = {},
                                                    std::function<void(int fd)> onAccept = nullptr,
                                                    LogFormat logFormat = LogFormat::kText,
                                                    ServerLoop::Logger served = nullptr);
  ~HTTPServer();

  // Binds the listening socket; returns the port (the chosen one for 0).
  Result<int> Bind(const ListenAddress& address);
  // "http://host:port" or "https://host:port", once bound.
  std::string BaseURL() const;
  bool UsesTLS() const { return tlsFiles_.has_value(); }

  // Reads the certificate and key again from the files the server started
  // with, for the connections that come next. A pair that cannot be used
  // is refused and the one in use kept. Safe from any thread; a plain HTTP
  // server has nothing to reload.
  Status ReloadTLS();

  size_t OpenConnections() const { return loop_->OpenConnections(); }

  // Serves until Stop; fails if the server could not run.
  Status Run();
  // Stops a running server; requests being answered finish first. Safe to
  // call from another thread, also before Run.
  void Stop();

 private:
  HTTPServer(TLSContext tls, std::optional<TLSFiles> files) : tls_(std::move(tls)), tlsFiles_(std::move(files)) {}

  std::mutex tlsMutex_;  // one reload at a time
  TLSContext tls_;
  std::optional<TLSFiles> tlsFiles_;
  std::unique_ptr<ServerLoop> loop_;
  std::optional<Listener> listener_;
  std::string host_;
};

}  // namespace qz::qzd::http
