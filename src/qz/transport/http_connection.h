// One TCP connection, optionally wrapped in TLS, with blocking reads and
// writes. The system's connect behaviour applies; no time-outs are added.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qz/error.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace qz::transport {

// Where response bytes come from; lets the parser run over any stream.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Some bytes, or 0 at the end of the stream.
  virtual Result<size_t> Read(char* buffer, size_t size) = 0;
};

class HTTPConnection : public ByteSource {
 public:
  ~HTTPConnection() override;
  HTTPConnection(const HTTPConnection&) = delete;
  HTTPConnection& operator=(const HTTPConnection&) = delete;

  // Resolves the host with getaddrinfo and connects to the first address
  // that accepts.
  static Result<std::unique_ptr<HTTPConnection>> Dial(const std::string& host, uint16_t port);

  // Runs the TLS handshake over the connection, verifying the peer's
  // certificate chain and that it names `host` (a name or an IP literal).
  Status StartTLS(SSL_CTX* context, const std::string& host);

  Result<size_t> Read(char* buffer, size_t size) override;
  Status Write(std::string_view data);
  // Bytes handed to the connection so far, also by a write that failed.
  uint64_t Sent() const { return sent_; }

  // False when the peer closed (or wrote to) the connection while it was
  // idle between requests, so it cannot carry another request.
  bool IsIdleAndOpen() const;

 private:
  explicit HTTPConnection(int fd) : fd_(fd) {}

  int fd_ = -1;
  SSL* ssl_ = nullptr;
  uint64_t sent_ = 0;
  // Whether TLS is up and unbroken, so a close_notify may be sent at the end.
  bool tlsUsable_ = false;
};

// A TLS client context with the platform's certificate store (honouring
// SSL_CERT_FILE and SSL_CERT_DIR), peer verification and TLS 1.2 or newer.
Result<SSL_CTX*> NewTLSClientContext();
void FreeTLSClientContext(SSL_CTX* context);

// Keeps SIGPIPE from killing the process while writing to a socket the peer
// has closed: blocks it on this thread and discards one raised meanwhile.
class SigpipeBlock {
 public:
  SigpipeBlock();
  ~SigpipeBlock();
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t previous_;
  bool wasPending_ = false;
};

}  // namespace qz::transport
