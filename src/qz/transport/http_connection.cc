/*
 * Connects a TCP socket, can wrap it in TLS, and moves bytes over it with blocking calls. Dial
 * makes the object; StartTLS may follow, also after a CONNECT exchange in plain text, and from
 * then on ssl_ sends Read and Write through OpenSSL instead of straight to the socket. A finished
 * handshake sets tlsUsable_, a fatal read or write error clears it, and the destructor looks at it
 * before saying goodbye. OpenSSL's error queue belongs to the thread and SSL_get_error consults
 * it, so it is emptied before the calls whose failure is examined.
 */
#include "qz/transport/http_connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "qz/transport/http_url.h"

namespace qz::transport {
namespace {

std::string systemError(int error) { return std::strerror(error); }

// The reason of the last OpenSSL error, without its numeric prefix.
std::string tlsErrorReason() {
  // Takes the newest queue entry, then empties the queue so that nothing stale colours the next
  // SSL_get_error.
  unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  const char* reason = ERR_reason_error_string(code);
  return reason ? reason : "error code " + std::to_string(ERR_GET_REASON(code));
}

std::string addressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "?";
  uint16_t port = 0;
  if (address->sa_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
    return std::string(text) + ":" + std::to_string(port);
  }
  // Whatever is not AF_INET is read as IPv6; the brackets keep its colons apart from the one
  // before the port.
  auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
  inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
  port = ntohs(v6->sin6_port);
  return "[" + std::string(text) + "]:" + std::to_string(port);
}

}  // namespace

HTTPConnection::~HTTPConnection() {
  if (ssl_) {
    // OpenSSL forbids SSL_shutdown after a fatal error, and a failed handshake leaves the flag
    // false too.
    if (tlsUsable_) {
      // Tell the peer we are done; we do not wait for its answer.
      SigpipeBlock block;
      ERR_clear_error();
      SSL_shutdown(ssl_);
    }
    SSL_free(ssl_);
    ERR_clear_error();
  }
  // Comes last because SSL_shutdown still writes to the socket; SSL_set_fd leaves closing the
  // descriptor to us.
  if (fd_ >= 0) close(fd_);
}

Result<std::unique_ptr<HTTPConnection>> HTTPConnection::Dial(const std::string& host,
                                                             uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  // A literal address is only parsed, so no name lookup takes place.
  if (IsIPLiteral(host)) hints.ai_flags |= AI_NUMERICHOST;
  addrinfo* addresses = nullptr;
  std::string service = std::to_string(port);
  int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
  if (status != 0) {
    // errno holds the cause only for EAI_SYSTEM; other codes have their own texts.
    std::string reason = status == EAI_SYSTEM ? systemError(errno) : gai_strerror(status);
    return Fail("dial tcp: lookup " + host + ": " + reason);
  }

  // Each failed address overwrites this text, so the caller sees the error of the last one tried.
  std::string lastError = "dial tcp: lookup " + host + ": no addresses";
  for (addrinfo* a = addresses; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = "dial tcp: socket: " + systemError(errno);
      continue;
    }
    int result;
    do {
      result = connect(fd, a->ai_addr, a->ai_addrlen);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      int error = errno;
      // An interrupted connect goes on in the background; wait for its end.
      if (error == EINPROGRESS || error == EALREADY) {
        pollfd entry{fd, POLLOUT, 0};
        while (poll(&entry, 1, -1) < 0 && errno == EINTR) {
        }
        socklen_t length = sizeof error;
        // Replaces `error` with the outcome of the finished connect: 0 means connected, and the
        // check below then lets the socket through.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      }
      if (error != 0) {
        lastError = "dial tcp " + addressText(a->ai_addr) + ": connect: " + systemError(error);
        close(fd);
        continue;
      }
    }
    // Requests are small and answered at once: send them without delay.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    freeaddrinfo(addresses);
    return std::unique_ptr<HTTPConnection>(new HTTPConnection(fd));
  }
  freeaddrinfo(addresses);
  return Fail(lastError);
}

namespace {

// Notes whether the first record the server sent began "HTTP/": a server
// that speaks plain HTTP answering the handshake with an HTTP reply.
void notePlainHTTPReply(int writing, int, int contentType, const void* bytes, size_t length, SSL*, void* seen) {
  // Looks only at received record headers. A TLS record header is 5 bytes, as long as "HTTP/", so
  // a plain reply shows up whole in the first one.
  if (writing || contentType != SSL3_RT_HEADER || length < 5) return;
  if (std::string_view(static_cast<const char*>(bytes), 5) == "HTTP/") *static_cast<bool*>(seen) = true;
}

}  // namespace

Status HTTPConnection::StartTLS(SSL_CTX* context, const std::string& host) {
  // On any failure below ssl_ stays set; the destructor frees it, and the connection must not be
  // used further.
  ERR_clear_error();
  ssl_ = SSL_new(context);
  if (!ssl_) return Fail("tls: " + tlsErrorReason());
  bool address = IsIPLiteral(host);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  // Server names go in SNI and are checked against the certificate's DNS
  // names; addresses are checked against its IP entries and not sent as SNI.
  bool configured = address ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                            : SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1 &&
                                  SSL_set1_host(ssl_, host.c_str()) == 1;
  if (!configured || SSL_set_fd(ssl_, fd_) != 1) return Fail("tls: " + tlsErrorReason());
  // A wildcard must fill its whole label: *.example.com can match, w*.example.com cannot.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);

  bool plainHTTP = false;
  SSL_set_msg_callback(ssl_, notePlainHTTPReply);
  SSL_set_msg_callback_arg(ssl_, &plainHTTP);
  int result = SSL_connect(ssl_);
  // Saved at once, as the OpenSSL calls that follow may change errno.
  int savedErrno = errno;
  // The callback's argument points to a local variable, so it must not run after this function
  // returns.
  SSL_set_msg_callback(ssl_, nullptr);
  if (result == 1) {
    tlsUsable_ = true;
    return {};
  }
  if (plainHTTP) {
    ERR_clear_error();
    return Fail("tls: handshake: the server at " + host +
                " speaks plain HTTP, not HTTPS; write http:// in front of the address");
  }
  long verify = SSL_get_verify_result(ssl_);
  int error = SSL_get_error(ssl_, result);
  // Tested before the general error because it names the exact fault, such as an expired
  // certificate. It is still X509_V_OK when the handshake broke for another cause.
  if (verify != X509_V_OK) {
    ERR_clear_error();
    return Fail("tls: failed to verify certificate for " + host + ": " +
                X509_verify_cert_error_string(verify));
  }
  if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
    return Fail(savedErrno == 0 ? std::string("tls: handshake: connection closed by peer")
                                : "tls: handshake: " + systemError(savedErrno));
  }
  return Fail("tls: handshake: " + tlsErrorReason());
}

Result<size_t> HTTPConnection::Read(char* buffer, size_t size) {
  if (!ssl_) {
    while (true) {
      ssize_t count = recv(fd_, buffer, size, 0);
      // A count of 0 is the peer's orderly close and passes on as end of stream.
      if (count >= 0) return static_cast<size_t>(count);
      if (errno != EINTR) return Fail("read: " + systemError(errno));
    }
  }
  while (true) {
    ERR_clear_error();
    size_t count = 0;
    int result = SSL_read_ex(ssl_, buffer, size, &count);
    if (result == 1) return count;
    int savedErrno = errno;
    switch (SSL_get_error(ssl_, result)) {
      // The peer sent close_notify: the same 0 as the end of a plain stream.
      case SSL_ERROR_ZERO_RETURN:
        return 0;
      case SSL_ERROR_WANT_READ:
      case SSL_ERROR_WANT_WRITE:
        continue;
      case SSL_ERROR_SYSCALL:
        if (ERR_peek_error() == 0) {
          if (savedErrno == EINTR) continue;
          tlsUsable_ = false;
          // No queued error and no errno means that the stream just ended, so this is no failure.
          if (savedErrno == 0) return 0;
          return Fail("read: " + systemError(savedErrno));
        }
        [[fallthrough]];
      default:
        tlsUsable_ = false;
        return Fail("tls: read: " + tlsErrorReason());
    }
  }
}

Status HTTPConnection::Write(std::string_view data) {
  while (!data.empty()) {
    if (!ssl_) {
      // The flag turns a write to a closed socket into EPIPE instead of SIGPIPE. OpenSSL's own
      // writes lack it, hence SigpipeBlock.
      ssize_t count = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (count < 0) {
        if (errno == EINTR) continue;
        return Fail("write: " + systemError(errno));
      }
      // send may take only part: of 10 bytes with 4 accepted, 6 remain for the next round and
      // sent_ grows by 4.
      data.remove_prefix(static_cast<size_t>(count));
      sent_ += static_cast<uint64_t>(count);
      continue;
    }
    ERR_clear_error();
    size_t count = 0;
    int result = SSL_write_ex(ssl_, data.data(), data.size(), &count);
    if (result == 1) {
      data.remove_prefix(count);
      sent_ += count;
      continue;
    }
    int savedErrno = errno;
    switch (SSL_get_error(ssl_, result)) {
      case SSL_ERROR_WANT_READ:
      case SSL_ERROR_WANT_WRITE:
        // The retry passes the same data and length, as OpenSSL demands after an unfinished write.
        continue;
      case SSL_ERROR_SYSCALL:
        if (ERR_peek_error() == 0) {
          if (savedErrno == EINTR) continue;
          tlsUsable_ = false;
          // With no errno to report, the closed stream is described as a broken pipe.
          return Fail("write: " + systemError(savedErrno == 0 ? EPIPE : savedErrno));
        }
        [[fallthrough]];
      default:
        tlsUsable_ = false;
        return Fail("tls: write: " + tlsErrorReason());
    }
  }
  return {};
}

bool HTTPConnection::IsIdleAndOpen() const {
  // Bytes already decrypted sit inside OpenSSL, where poll on the socket cannot see them.
  if (ssl_ && SSL_pending(ssl_) > 0) return false;
  pollfd entry{fd_, POLLIN, 0};
  int ready;
  do {
    // The zero time-out makes this a look, not a wait; a poll error gives -1 and so counts as
    // unfit.
    ready = poll(&entry, 1, 0);
  } while (ready < 0 && errno == EINTR);
  // Readable means end of stream, an error, a TLS alert or stray bytes:
  // none of them leaves the connection fit for a new request.
  return ready == 0;
}

Result<SSL_CTX*> NewTLSClientContext() {
  ERR_clear_error();
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) return Fail("tls: " + tlsErrorReason());
  bool ok = SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
            SSL_CTX_set_default_verify_paths(context) == 1;
  if (!ok) {
    SSL_CTX_free(context);
    return Fail("tls: " + tlsErrorReason());
  }
  // Without a callback OpenSSL's own verdict stands, and a bad certificate ends the handshake.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // A peer that closes without close_notify ends the stream like a clean
  // close; truncated bodies are still caught by their framing.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  SSL_CTX_set_mode(context, SSL_MODE_AUTO_RETRY);
  ERR_clear_error();
  return context;
}

void FreeTLSClientContext(SSL_CTX* context) { SSL_CTX_free(context); }

SigpipeBlock::SigpipeBlock() {
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &previous_);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // Read after blocking, so that the destructor can tell an earlier SIGPIPE, which is not ours to
  // discard, from one raised meanwhile.
  wasPending_ = sigismember(&pending, SIGPIPE) == 1;
}

SigpipeBlock::~SigpipeBlock() {
  // Ordinary signals do not queue: if one was already pending, a further SIGPIPE merged with it
  // and nothing extra needs removing.
  if (!wasPending_) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      timespec zero{};
      // Takes the pending signal without running its handler; the zero time-out keeps this from
      // waiting if it is gone.
      while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
  }
  // Must follow the discard, or unblocking would deliver the signal. Nested blocks work, as the
  // inner one restores a mask that still blocks SIGPIPE.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace qz::transport
