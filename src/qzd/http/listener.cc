/*
 * Turns a HOST:PORT text into a listening TCP socket and takes connections from it.
 * ParseListenAddress splits and checks the text, Bind resolves the host and keeps the first
 * address it can listen on, and Accept then hands out one connected socket per call. A Listener
 * owns its descriptor, with -1 meaning that it holds none, while an accepted socket belongs to the
 * caller.
 */
#include "qzd/http/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace qz::qzd::http {
namespace {

int boundPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace

Result<ListenAddress> ParseListenAddress(std::string_view text) {
  // The last colon divides the two, so the colons of an IPv6 host stay in it: "[::1]:8080" gives
  // "[::1]" and "8080".
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return Fail("--listen must be HOST:PORT");
  std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  int value = -1;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first character that is not part of the number, so "80x" is caught by
  // `end`, an empty port by `ec` and "-1" by the range.
  if (host.empty() || ec != std::errc() || end != port.data() + port.size() || value < 0 || value > 65535)
    return Fail("--listen must be HOST:PORT with a port from 0 to 65535");
  return ListenAddress{std::string(host), value};
}

Result<Listener> Listener::Bind(const ListenAddress& address) {
  std::string where = address.host + ":" + std::to_string(address.port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* addresses = nullptr;
  std::string service = std::to_string(address.port);
  if (getaddrinfo(address.host.c_str(), service.c_str(), &hints, &addresses) != 0)
    return Fail("cannot listen on " + where);
  int fd = -1;
  // A name may resolve to several addresses. One that fails leaves fd at -1, which lets the loop
  // try the next.
  for (addrinfo* a = addresses; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(addresses);
  if (fd < 0) return Fail("cannot listen on " + where);
  return Listener(fd, boundPort(fd));
}

Listener& Listener::operator=(Listener&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    port_ = other.port_;
    // Ownership has moved; without this both destructors would close the same descriptor.
    other.fd_ = -1;
  }
  return *this;
}

Listener::~Listener() {
  if (fd_ >= 0) close(fd_);
}

std::string PeerAddress(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  const void* ip = nullptr;
  if (address.ss_family == AF_INET) ip = &reinterpret_cast<sockaddr_in*>(&address)->sin_addr;
  if (address.ss_family == AF_INET6) ip = &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr;
  char text[INET6_ADDRSTRLEN] = "";
  if (!ip || !inet_ntop(address.ss_family, ip, text, sizeof text)) return "";
  return text;
}

int Listener::Accept() const {
  int fd;
  do {
    // On Linux an accepted socket does not inherit these flags from the listening one. A signal
    // that interrupts the call only repeats it.
    fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace qz::qzd::http
