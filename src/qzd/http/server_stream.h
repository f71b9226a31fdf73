// The bytes of one accepted connection, plain or TLS, on a non-blocking
// socket: each call does what the socket allows now and says what it waits
// for, so that one thread can serve many connections and a slow peer holds
// nothing but its own connection.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace qz::qzd::http {

class ServerStream {
 public:
  enum class Io {
    kDone,       // finished (handshake, write) or read up to the limit
    kWantRead,   // waits until the socket is readable
    kWantWrite,  // waits until the socket is writable
    kClosed,     // the peer closed the connection
    kFailed,     // a socket or TLS error; the connection is unusable
  };

  // Takes the socket; TLS runs its handshake in Handshake.
  static std::unique_ptr<ServerStream> Plain(int fd);
  static Result<std::unique_ptr<ServerStream>> TLS(int fd, SSL_CTX* context);
  ~ServerStream();
  ServerStream(const ServerStream&) = delete;
  ServerStream& operator=(const ServerStream&) = delete;

  int Fd() const { return fd_; }

  // kDone once the TLS handshake is complete (at once for plain sockets).
  Io Handshake();
  // Appends what can be read now, up to `limit` bytes, to `into`.
  Io Read(std::string& into, size_t limit);
  // Sends `data` from `sent` on, advancing `sent`; kDone when all is sent.
  Io Write(std::string_view data, size_t& sent);
  // Says that nothing more will be sent (close_notify, then FIN) while the
  // peer may still send.
  void ShutdownWrite();

 private:
  ServerStream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  Io tlsResult(int result);

  int fd_;
  SSL* ssl_;
};

}  // namespace qz::qzd::http
