#include "qzd/http/http_server.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include <httplib.h>

#include "qzd/api/error_reply.h"
#include "qzd/http/request_log.h"

namespace qz::qzd::http {
namespace {

using Clock = std::chrono::steady_clock;

// When the request on this worker thread started (cpp-httplib serves each
// request on one thread from routing to logging).
thread_local std::optional<Clock::time_point> requestStart;

// Sign-in bodies are a few kilobytes; a larger one is refused (413) before
// it is read into memory.
constexpr size_t kMaxBodyBytes = 1024 * 1024;
constexpr char kAnyPath[] = "[\\s\\S]*";

api::Request toApiRequest(const httplib::Request& req) {
  api::Request out;
  out.method = req.method;
  std::string_view target = req.target;
  target = target.substr(0, target.find('#'));
  size_t query = target.find('?');
  out.rawPath = std::string(target.substr(0, query));
  if (query != std::string_view::npos) out.rawQuery = std::string(target.substr(query + 1));
  for (const auto& [name, value] : req.headers) out.headers.emplace(name, value);
  out.body = req.body;
  return out;
}

void setJson(httplib::Response& res, const api::Response& reply) {
  res.status = reply.status;
  res.set_content(reply.body, "application/json");
}

}  // namespace

Result<ListenAddress> ParseListenAddress(std::string_view text) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return Fail("--listen must be HOST:PORT");
  std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  int value = -1;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (host.empty() || ec != std::errc() || end != port.data() + port.size() || value < 0 || value > 65535)
    return Fail("--listen must be HOST:PORT with a port from 0 to 65535");
  return ListenAddress{std::string(host), value};
}

Result<std::unique_ptr<HttpServer>> HttpServer::Create(const api::Api& api, const std::optional<TlsFiles>& tls) {
  std::unique_ptr<httplib::Server> server;
  if (tls) {
    auto ssl = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->privateKey.c_str());
    if (!ssl->is_valid()) return Fail("cannot use the TLS certificate and key");
    server = std::move(ssl);
  } else {
    server = std::make_unique<httplib::Server>();
  }
  std::unique_ptr<HttpServer> http(new HttpServer(api, std::move(server), tls.has_value()));
  http->install();
  return http;
}

HttpServer::HttpServer(const api::Api& api, std::unique_ptr<httplib::Server> server, bool tls)
    : api_(api), server_(std::move(server)), tls_(tls) {}

HttpServer::~HttpServer() = default;

void HttpServer::install() {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    setJson(res, api_.Handle(toApiRequest(req)));
  };
  server_->Get(kAnyPath, handle);
  server_->Post(kAnyPath, handle);
  server_->Put(kAnyPath, handle);
  server_->Patch(kAnyPath, handle);
  server_->Delete(kAnyPath, handle);

  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    requestStart = Clock::now();
    // Every reply is one whole JSON document, but cpp-httplib would cut it
    // to the ranges of a Range header (even a 200 or an error reply), so
    // ranges are ignored. The request object itself is not const.
    const_cast<httplib::Request&>(req).ranges.clear();
    // cpp-httplib would wait for a body of a POST, PUT or PATCH that
    // declares no length until the client closes the connection; in
    // HTTP/1.1 such a request has no body, so serve it at once.
    bool mayHaveBody = req.method == "POST" || req.method == "PUT" || req.method == "PATCH";
    if (mayHaveBody && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
      setJson(res, api_.Handle(toApiRequest(req)));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Replies the library makes itself (unknown method, oversized body,
  // unreadable request) get an error body in our form too.
  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) setJson(res, api::ErrorReply(res.status, ""));
  });
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    setJson(res, api::ErrorReply(500, "Internal server error."));
  });
  server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    auto duration = requestStart ? std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *requestStart)
                                 : std::chrono::microseconds(0);
    requestStart.reset();
    std::string line =
        RequestLogLine(std::chrono::system_clock::now(), req.method, req.target, res.status, duration) + "\n";
    std::lock_guard lock(logMutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
  });
  server_->set_payload_max_length(kMaxBodyBytes);
}

Result<int> HttpServer::Bind(const ListenAddress& address) {
  int port = address.port;
  if (port == 0) {
    port = server_->bind_to_any_port(address.host);
    if (port < 0) return Fail("cannot listen on " + address.host);
  } else if (!server_->bind_to_port(address.host, port)) {
    return Fail("cannot listen on " + address.host + ":" + std::to_string(port));
  }
  host_ = address.host;
  port_ = port;
  return port;
}

std::string HttpServer::BaseUrl() const {
  std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
  return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
}

Status HttpServer::Run() {
  bool served = stopRequested_ ? true : server_->listen_after_bind();
  finished_ = true;
  if (!served && !stopRequested_) return Fail("the server stopped unexpectedly");
  return {};
}

void HttpServer::Stop() {
  stopRequested_ = true;
  // Run may not have started listening yet: wait until it does (or ends).
  while (!finished_) {
    if (server_->is_running()) {
      if (!stopped_.exchange(true)) server_->stop();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace qz::qzd::http
