// A raw connection to a server on 127.0.0.1, for peers that no HTTP client
// would play.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

namespace qz::qzd::http {

class Peer {
 public:
  explicit Peer(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~Peer() { close(fd_); }

  bool Send(std::string_view text) { return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size()); }
  // Tells the server that nothing more comes.
  void FinishSending() { shutdown(fd_, SHUT_WR); }

  // One reply: its head and as many body bytes as it announces.
  std::string ReadReply() {
    return read([](const std::string& in) {
      size_t end = in.find("\r\n\r\n"), length = in.find("Content-Length: ");
      return end != std::string::npos && length < end && in.size() >= end + 4 + std::stoul(in.substr(length + 16, 20));
    });
  }

  // Everything the server sends until it closes.
  std::string ReadToEnd() {
    return read([](const std::string&) { return false; });
  }

  // Whether anything has come from the server, waiting at most `ms`.
  bool ReadableWithin(int ms) {
    pollfd entry{fd_, POLLIN, 0};
    return poll(&entry, 1, ms) == 1;
  }

  // Whether the server has closed the connection, waiting at most `ms`.
  bool ClosedWithin(int ms) {
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, ms) != 1) return false;
    char byte;
    return recv(fd_, &byte, 1, MSG_PEEK) <= 0;
  }

 private:
  // Reads until `enough` or the end, waiting at most 20 s for each part,
  // so that a fault fails the test instead of hanging it.
  std::string read(const std::function<bool(const std::string&)>& enough) {
    std::string in;
    char buffer[4096];
    pollfd entry{fd_, POLLIN, 0};
    while (!enough(in) && poll(&entry, 1, 20'000) == 1) {
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      in.append(buffer, static_cast<size_t>(n));
    }
    return in;
  }

  int fd_;
};

}  // namespace qz::qzd::http
