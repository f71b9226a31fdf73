/*
 * Ties the event loop, the TLS context, the listener and the request log into one server. Create
 * sets up everything but the socket, Bind must succeed before Run, and Run hands the listener to
 * the loop. The TLS context belongs to this object, while the loop is given a plain pointer to it.
 */
#include "qzd/http/http_server.h"

#include <chrono>
#include <cstdio>

#include "qzd/http/request_log.h"

namespace qz::qzd::http {

Result<std::unique_ptr<HTTPServer>> HTTPServer::Create(ServerLoop::Handler handler, const std::optional<TLSFiles>& tls,
                                                       ServerLimits limits, std::function<void(int fd)> onAccept,
                                                       LogFormat logFormat, ServerLoop::Logger served) {
  TLSContext context;
  if (tls) {
    QZ_ASSIGN_OR_RETURN(context, NewTLSServerContext(*tls));
  }
  std::unique_ptr<HTTPServer> server(new HTTPServer(std::move(context), tls));
  auto log = [logFormat, served = std::move(served)](const ServedRequest& r) {
    std::string lines = RequestLogLines(std::chrono::system_clock::now(), r, logFormat);
    // One call writes the whole text, so lines of requests logged at the same time do not mix.
    std::fwrite(lines.data(), 1, lines.size(), stderr);
    if (served) served(r);
  };
  server->loop_ = std::make_unique<ServerLoop>(std::move(handler), server->tls_.get(), limits, log, std::move(onAccept));
  return server;
}

HTTPServer::~HTTPServer() = default;

Result<int> HTTPServer::Bind(const ListenAddress& address) {
  QZ_ASSIGN_OR_RETURN(Listener listener, Listener::Bind(address));
  listener_ = std::move(listener);
  host_ = address.host;
  return listener_->Port();
}

std::string HTTPServer::BaseURL() const {
  // A host with a colon is an IPv6 address, which needs brackets to set it apart from the port.
  std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
  int port = listener_ ? listener_->Port() : 0;
  return std::string(UsesTLS() ? "https" : "http") + "://" + host + ":" + std::to_string(port);
}

Status HTTPServer::Run() {
  if (!listener_) return Fail("the server is not bound to an address");
  return loop_->Run(*listener_);
}

Status HTTPServer::ReloadTLS() {
  if (!tlsFiles_) return {};
  // Built before anything changes, so a failure returns with the old context still in use.
  QZ_ASSIGN_OR_RETURN(TLSContext context, NewTLSServerContext(*tlsFiles_));
  std::lock_guard lock(tlsMutex_);
  // The loop must switch first: the assignment below releases the old context.
  loop_->ReplaceTLS(context.get());
  // Connections still open on the old context hold their own reference.
  tls_ = std::move(context);
  return {};
}

void HTTPServer::Stop() { loop_->Stop(); }

}  // namespace qz::qzd::http
