// The listening socket and the connections it accepts. Accepted sockets are
// non-blocking, closed on exec, and send without delay (TCP_NODELAY): a
// reply is written at once and whole, and must not wait for the
// acknowledgement of an earlier segment.
#pragma once

#include <string>
#include <string_view>

#include "qz/error.h"

namespace qz::qzd::http {

struct ListenAddress {
  std::string host;  // without brackets
  int port = 0;      // 0: any free port
};

// "HOST:PORT" or "[IPv6]:PORT".
Result<ListenAddress> ParseListenAddress(std::string_view text);

class Listener {
 public:
  static Result<Listener> Bind(const ListenAddress& address);
  Listener(Listener&& other) noexcept : fd_(other.fd_), port_(other.port_) { other.fd_ = -1; }
  Listener& operator=(Listener&& other) noexcept;
  ~Listener();

  int Fd() const { return fd_; }
  int Port() const { return port_; }  // the chosen one when bound to port 0

  // The next waiting connection's socket, or -1 (with errno) when there is
  // none or it could not be taken.
  int Accept() const;

 private:
  Listener(int fd, int port) : fd_(fd), port_(port) {}

  int fd_ = -1;
  int port_ = 0;
};

// The address of a connected socket's peer as text ("127.0.0.1", "::1");
// empty when it cannot be told.
std::string PeerAddress(int fd);

}  // namespace qz::qzd::http
