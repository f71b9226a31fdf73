// A stand-in for the update service on 127.0.0.1: answers every check with
// a set status and body and remembers what it was asked. Tests point the
// check at it through QZ_UPDATE_URL.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
  LocalHttpServer server_;
};

// A server and QZ_UPDATE_URL pointing at it, for the life of the object.
class ScopedUpdateServer : public UpdateServer {
 public:
  ScopedUpdateServer() : env_("QZ_UPDATE_URL", BaseURL()) {}

 private:
  ScopedEnv env_;
};

// An address where nothing listens: a port that was bound but never
// listened on, so a connection is refused at once.
inline std::string UnreachableBaseURL() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

}  // namespace qz::testing
