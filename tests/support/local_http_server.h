// A cpp-httplib server on 127.0.0.1 and a free port, run on its own thread:
// the stand-in for a remote service in tests. Declare it as the last member
// of its owner, so that it stops before the state its handler uses goes.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/wait.h"

namespace qz::testing {

class LocalHTTPServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LocalHTTPServer() = default;
  ~LocalHTTPServer() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }
  LocalHTTPServer(const LocalHTTPServer&) = delete;
  LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

  // Sends every GET, POST, PUT, PATCH and DELETE to `handler`, and starts.
  void Start(const Handler& handler) {
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Patch(".*", handler);
    server_.Delete(".*", handler);
    // One request per connection, so stop() never waits on a kept connection.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that runs; the socket already listens.
    WaitFor([this] { return server_.is_running(); }, std::chrono::seconds(30), "the local HTTP server to run");
  }

  int Port() const { return port_; }
  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace qz::testing
