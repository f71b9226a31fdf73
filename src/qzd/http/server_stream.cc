/*
 * Moves one connection's bytes through recv and send, or through OpenSSL when the stream holds an
 * SSL object, and reduces both to the same Io outcomes. TLS calls start from an empty OpenSSL
 * error queue, which the thread's connections share, and tlsResult turns a failed call into an
 * outcome. After a want outcome the caller waits for that direction and calls the same method
 * again; progress lives in the caller's `into` and `sent`.
 */
#include "qzd/http/server_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qz::qzd::http {

std::unique_ptr<ServerStream> ServerStream::Plain(int fd) {
  return std::unique_ptr<ServerStream>(new ServerStream(fd, nullptr));
}

// Owns the socket from the call on: it is closed here on failure, so the caller must not close it
// again.
Result<std::unique_ptr<ServerStream>> ServerStream::TLS(int fd, SSL_CTX* context) {
  ERR_clear_error();
  SSL* ssl = SSL_new(context);
  if (!ssl || SSL_set_fd(ssl, fd) != 1) {
    SSL_free(ssl);
    close(fd);
    ERR_clear_error();
    return Fail("cannot start TLS on a connection");
  }
  SSL_set_accept_state(ssl);
  return std::unique_ptr<ServerStream>(new ServerStream(fd, ssl));
}

ServerStream::~ServerStream() {
  SSL_free(ssl_);
  ERR_clear_error();
  close(fd_);
}

ServerStream::Io ServerStream::tlsResult(int result) {
  int error = SSL_get_error(ssl_, result);
  // Saved before ERR_clear_error, which may change errno.
  int savedErrno = errno;
  ERR_clear_error();
  switch (error) {
    case SSL_ERROR_WANT_READ:
      return Io::kWantRead;
    case SSL_ERROR_WANT_WRITE:
      return Io::kWantWrite;
    case SSL_ERROR_ZERO_RETURN:
      return Io::kClosed;
    case SSL_ERROR_SYSCALL:
      return savedErrno == 0 ? Io::kClosed : Io::kFailed;
    default:
      return Io::kFailed;
  }
}

ServerStream::Io ServerStream::Handshake() {
  if (!ssl_) return Io::kDone;
  ERR_clear_error();
  int result = SSL_do_handshake(ssl_);
  return result == 1 ? Io::kDone : tlsResult(result);
}

// Bytes read before a want, closed or failed outcome are already in `into`. After kDone more may
// be waiting, even decrypted inside the SSL object where poll cannot see it.
ServerStream::Io ServerStream::Read(std::string& into, size_t limit) {
  char buffer[16 * 1024];
  while (limit > 0) {
    size_t want = limit < sizeof buffer ? limit : sizeof buffer;
    size_t count = 0;
    if (ssl_) {
      ERR_clear_error();
      int result = SSL_read_ex(ssl_, buffer, want, &count);
      if (result != 1) return tlsResult(result);
    } else {
      ssize_t n = recv(fd_, buffer, want, 0);
      if (n == 0) return Io::kClosed;
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Io::kWantRead : Io::kFailed;
      }
      count = static_cast<size_t>(n);
    }
    into.append(buffer, count);
    limit -= count;
  }
  return Io::kDone;
}

ServerStream::Io ServerStream::Write(std::string_view data, size_t& sent) {
  while (sent < data.size()) {
    std::string_view rest = data.substr(sent);
    if (ssl_) {
      ERR_clear_error();
      size_t count = 0;
      int result = SSL_write_ex(ssl_, rest.data(), rest.size(), &count);
      if (result != 1) return tlsResult(result);
      sent += count;
      continue;
    }
    // Without MSG_NOSIGNAL, sending to a peer that has gone would raise SIGPIPE, which ends the
    // process by default.
    ssize_t n = send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? Io::kWantWrite : Io::kFailed;
    }
    sent += static_cast<size_t>(n);
  }
  return Io::kDone;
}

void ServerStream::ShutdownWrite() {
  if (ssl_) {
    ERR_clear_error();
    SSL_shutdown(ssl_);  // best effort: a full send buffer only loses the alert
    ERR_clear_error();
  }
  shutdown(fd_, SHUT_WR);
}

}  // namespace qz::qzd::http
