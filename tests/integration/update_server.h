// A stand-in for the update service on 127.0.0.1: answers every check with
// a set status and body and remembers what it was asked. Tests point the
// check at it through QZ_UPDATE_URL.
#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/scoped_home.h"
#include "support/local_http_server.h"

namespace qz::testing {

struct CheckRequest {
  std::string path;
  std::string userAgent;
  std::string client;
};

class UpdateServer {
 public:
  UpdateServer() {
    server_.Start([this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requests_.push_back({req.path, req.get_header_value("User-Agent"),
                           req.get_header_value("X-Quillbrae-Client")});
      res.status = status_;
      res.set_content(body_, "application/json");
    });
  }
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  void Reply(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  std::string BaseURL() const { return server_.BaseURL(); }
  std::vector<CheckRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  mutable std::mutex mutex_;
  int status_ = 200;
  std::string body_ = "{}";
  std::vector<CheckRequest> requests_;
  LocalHTTPServer server_;
};

// A server and QZ_UPDATE_URL pointing at it, for the life of the object.
class ScopedUpdateServer : public UpdateServer {
 public:
  ScopedUpdateServer() : env_("QZ_UPDATE_URL", BaseURL()) {}

 private:
  ScopedEnv env_;
};

}  // namespace qz::testing
