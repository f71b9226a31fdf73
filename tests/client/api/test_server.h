// A stand-in account server on 127.0.0.1 for the action tests: every
// request gets the reply a test sets, and the server remembers what it was
// sent.
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/local_http_server.h"

namespace qz::client::api::testing {

struct SeenRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;

  // Gives an empty string both for a missing header and for an empty one; HasHeader tells them
  // apart.
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
  bool HasHeader(const std::string& name) const { return headers.count(name) != 0; }
};

class TestServer {
 public:
  TestServer() {
    server_.Start([this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on the server's threads while the test calls Reply and Seen, so they
      // share this lock.
      std::lock_guard lock(mutex_);
      seen_.push_back({req.method, req.path, req.headers, req.body});
      res.status = status_;
      res.set_content(body_, "application/json");
    });
  }
  // The handler holds this object's address, which a copy would not update.
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void Reply(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  std::string BaseURL() const { return server_.BaseURL(); }
  // Returns a copy, which stays valid while further requests are added.
  std::vector<SeenRequest> Seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::vector<SeenRequest> seen_;
  // Declared last, so it is destroyed before the mutex and data its handler uses.
  qz::testing::LocalHttpServer server_;
};

}  // namespace qz::client::api::testing
