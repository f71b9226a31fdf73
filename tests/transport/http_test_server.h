// Small HTTP servers for the client's tests: a raw TCP (or TLS) listener on
// 127.0.0.1 that hands each connection to a test's handler, a self-signed
// certificate maker and a proxy. Header-only, since only *_test.cc files are
// built into the test program.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qz/transport/http_url.h"

namespace qz::transport::testing {

// A URL that a test writes out, parsed as a request carries it.
inline HTTPURL URL(std::string_view text) {
  auto url = ParseHTTPURL(text);
  EXPECT_TRUE(url.has_value()) << text;
  return url.value_or(HTTPURL{});
}

// A request as the server received it.
struct ReceivedRequest {
  std::string head;  // request line and headers, ending in the empty line
  std::string requestLine;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string> Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return std::nullopt;
  }
};

// One accepted connection, plain or TLS.
class ServerConnection {
 public:
  ServerConnection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~ServerConnection() {
    if (ssl_) SSL_free(ssl_);
  }

  int fd() const { return fd_; }
  SSL* ssl() const { return ssl_; }

  // Some bytes, or 0 at the end of the stream (or on an error).
  size_t ReadSome(char* buffer, size_t size) {
    if (ssl_) {
      size_t count = 0;
      return SSL_read_ex(ssl_, buffer, size, &count) == 1 ? count : 0;
    }
    ssize_t count = recv(fd_, buffer, size, 0);
    return count > 0 ? static_cast<size_t>(count) : 0;
  }

  bool Write(std::string_view data) {
    while (!data.empty()) {
      size_t count = 0;
      if (ssl_) {
        if (SSL_write_ex(ssl_, data.data(), data.size(), &count) != 1) return false;
      } else {
        ssize_t sent = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        count = static_cast<size_t>(sent);
      }
      data.remove_prefix(count);
    }
    return true;
  }

  // Reads one request with its Content-Length body; none at the end of the
  // stream.
  std::optional<ReceivedRequest> ReadRequest() {
    ReceivedRequest request;
    size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return std::nullopt;
    }
    request.head = pending_.substr(0, end + 4);
    pending_.erase(0, end + 4);
    size_t lineEnd = request.head.find("\r\n");
    request.requestLine = request.head.substr(0, lineEnd);
    size_t position = lineEnd + 2;
    while (position < end) {
      size_t next = request.head.find("\r\n", position);
      std::string line = request.head.substr(position, next - position);
      size_t colon = line.find(':');
      std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers.emplace_back(line.substr(0, colon), value);
      position = next + 2;
    }
    size_t length = std::stoul(request.Header("Content-Length").value_or("0"));
    while (pending_.size() < length) {
      if (!fill()) return std::nullopt;
    }
    request.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return request;
  }

  // Waits until the peer closes the connection.
  void DrainUntilClosed() {
    char buffer[4096];
    while (ReadSome(buffer, sizeof buffer) > 0) {
    }
  }

 private:
  bool fill() {
    char buffer[16384];
    size_t count = ReadSome(buffer, sizeof buffer);
    pending_.append(buffer, count);
    return count > 0;
  }

  int fd_;
  SSL* ssl_;
  std::string pending_;
};

// Listens on 127.0.0.1 (or ::1) with an ephemeral port and runs the handler
// on its own thread for every connection it accepts.
class TestServer {
 public:
  using Handler = std::function<void(ServerConnection&)>;

  explicit TestServer(Handler handler, SSL_CTX* tls = nullptr, bool ipv6 = false)
      : handler_(std::move(handler)), tls_(tls) {
    if (tls_) SSL_CTX_up_ref(tls_);
    listenFd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    bool bound;
    if (ipv6) {
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_loopback;
      bound = bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      socklen_t length = sizeof address;
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
      port_ = ntohs(address.sin6_port);
    } else {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bound = bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      socklen_t length = sizeof address;
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
      port_ = ntohs(address.sin_port);
    }
    ok_ = bound && listen(listenFd_, 16) == 0;
    if (ok_) acceptor_ = std::thread([this] { acceptLoop(); });
  }

  ~TestServer() {
    stopping_ = true;
    shutdown(listenFd_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    {
      // Wakes handlers still reading from connections the client keeps.
      std::lock_guard lock(mutex_);
      for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    }
    for (auto& worker : workers_) worker.join();
    close(listenFd_);
    if (tls_) SSL_CTX_free(tls_);
  }

  bool ok() const { return ok_; }
  uint16_t port() const { return port_; }
  // Connections accepted so far.
  int connections() const { return connections_; }

 private:
  void acceptLoop() {
    while (!stopping_) {
      int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      ++connections_;
      std::lock_guard lock(mutex_);
      fds_.push_back(fd);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    // TLS writes go through write(), and the close_notify after the
    // destructor's shutdown() would raise SIGPIPE; keep it on this thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    SSL* ssl = nullptr;
    if (tls_) {
      ssl = SSL_new(tls_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        std::lock_guard lock(mutex_);
        std::erase(fds_, fd);
        close(fd);
        return;
      }
    }
    {
      ServerConnection connection(fd, ssl);
      handler_(connection);
      if (ssl) SSL_shutdown(ssl);
    }
    // Closing (not just shutting down) makes the kernel reset the connection
    // if the client is still sending, as a real server's close does.
    std::lock_guard lock(mutex_);
    std::erase(fds_, fd);
    close(fd);
  }

  Handler handler_;
  SSL_CTX* tls_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  bool ok_ = false;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> connections_ = 0;
  std::mutex mutex_;
  std::vector<int> fds_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// Answers every request on the connection with the handler's reply until
// the client closes it.
inline TestServer::Handler Respond(
    std::function<std::string(const ReceivedRequest&)> reply) {
  return [reply](ServerConnection& connection) {
    while (auto request = connection.ReadRequest())
      if (!connection.Write(reply(*request))) return;
  };
}

inline std::string OkResponse(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         std::string(body);
}

// A self-signed certificate and its key.
struct TestCertificate {
  std::string pem;
  SSL_CTX* server = nullptr;  // a server context that presents it

  TestCertificate() = default;
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;
  ~TestCertificate() {
    if (server) SSL_CTX_free(server);
  }
};

// Makes a P-256 certificate whose subject alternative names are `names`
// (in OpenSSL's form, e.g. "DNS:localhost,IP:127.0.0.1").
inline std::unique_ptr<TestCertificate> MakeCertificate(const std::string& names) {
  auto result = std::make_unique<TestCertificate>();
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("qz test"), -1, -1, 0);
  X509_set_issuer_name(cert, subject);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, names},
                            std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  X509_sign(cert, key, EVP_sha256());

  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  result->pem.assign(data, static_cast<size_t>(length));
  BIO_free(bio);

  result->server = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(result->server, cert);
  SSL_CTX_use_PrivateKey(result->server, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return result;
}

// Copies bytes both ways between two sockets until one side closes.
inline void Relay(int a, int b) {
  char buffer[16384];
  pollfd entries[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  while (poll(entries, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (!entries[i].revents) continue;
      ssize_t count = recv(entries[i].fd, buffer, sizeof buffer, 0);
      if (count <= 0) return;
      if (send(entries[1 - i].fd, buffer, static_cast<size_t>(count), MSG_NOSIGNAL) != count)
        return;
    }
  }
}

inline int ConnectLoopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A forward proxy: CONNECT opens a tunnel to the named port on 127.0.0.1
// (whatever the host), other requests are answered by the proxy itself with
// their request line as the body. Records every request head it receives.
class TestProxy {
 public:
  explicit TestProxy(std::optional<std::string> refuse = std::nullopt)
      : server_([this, refuse](ServerConnection& connection) { serve(connection, refuse); }) {}

  uint16_t port() const { return server_.port(); }
  int connections() const { return server_.connections(); }
  std::vector<ReceivedRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void serve(ServerConnection& connection, const std::optional<std::string>& refuse) {
    while (auto request = connection.ReadRequest()) {
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(*request);
      }
      if (refuse) {
        connection.Write(*refuse);
        return;
      }
      if (request->requestLine.starts_with("CONNECT ")) {
        std::string target = request->requestLine.substr(8, request->requestLine.rfind(' ') - 8);
        int upstream = ConnectLoopback(
            static_cast<uint16_t>(std::stoi(target.substr(target.rfind(':') + 1))));
        if (upstream < 0) {
          connection.Write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
          return;
        }
        connection.Write("HTTP/1.1 200 Connection established\r\n\r\n");
        Relay(connection.fd(), upstream);
        close(upstream);
        return;
      }
      connection.Write(OkResponse(request->requestLine));
    }
  }

  std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  TestServer server_;  // last: its threads stop before the members above go
};

}  // namespace qz::transport::testing
