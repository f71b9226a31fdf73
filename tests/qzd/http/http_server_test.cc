// The HTTP server on a real socket: replies that leave without delay, and
// peers that are slow, idle or too many, which must not keep others from
// being answered.
#include "qzd/http/http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "peer.h"
#include "support/process.h"
#include "support/self_signed_certificate.h"
#include "support/wait.h"

namespace qz::qzd::http {
namespace {

// A server on 127.0.0.1 whose handler answers with the request's path, and
// which notes whether each accepted socket sends without delay.
class TestServer {
 public:
  explicit TestServer(ServerLimits limits = {}, std::optional<TLSFiles> tls = std::nullopt,
                      ServerLoop::Handler handler = echoPath) {
    auto onAccept = [this](int fd) {
      int value = 0;
      socklen_t length = sizeof value;
      getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length);
      std::lock_guard lock(mutex_);
      noDelay_.push_back(value != 0);
    };
    auto server = HTTPServer::Create(handler, tls, limits, onAccept);
    EXPECT_TRUE(server) << server.error().Text();
    server_ = std::move(*server);
    auto port = server_->Bind({"127.0.0.1", 0});
    EXPECT_TRUE(port);
    port_ = *port;
    thread_ = std::thread([this] {
      EXPECT_TRUE(server_->Run());
      ran_.set_value();
    });
  }
  ~TestServer() {
    server_->Stop();
    thread_.join();
  }

  void Stop() { server_->Stop(); }
  // Whether Run has returned, waiting at most `limit`.
  bool ReturnedWithin(std::chrono::milliseconds limit) {
    return returned_.wait_for(limit) == std::future_status::ready;
  }
  int Port() const { return port_; }
  std::string URL() const { return server_->BaseURL(); }
  std::vector<bool> NoDelay() {
    std::lock_guard lock(mutex_);
    return noDelay_;
  }
  size_t Accepted() { return NoDelay().size(); }

 private:
  static api::Response echoPath(const api::Request& r) { return {200, "{\"path\":\"" + r.rawPath + "\"}"}; }

  std::unique_ptr<HTTPServer> server_;
  int port_ = 0;
  std::promise<void> ran_;
  std::future<void> returned_ = ran_.get_future();
  std::thread thread_;
  std::mutex mutex_;
  std::vector<bool> noDelay_;
};

std::string get(const std::string& url, const std::string& path, const std::string& caCert = "") {
  httplib::Client client(url);
  if (!caCert.empty()) client.set_ca_cert_path(caCert.c_str());
  client.set_read_timeout(20, 0);
  auto reply = client.Get(path.c_str());
  if (!reply) return "failed: " + httplib::to_string(reply.error());
  return std::to_string(reply->status) + " " + reply->body;
}

TEST(HTTPServerTest, AcceptedConnectionsSendWithoutDelay) {
  testing::TempDir dir;
  TLSFiles files{dir.path() + "/cert.pem", dir.path() + "/key.pem"};
  ASSERT_TRUE(testing::WriteSelfSignedCertificate(files.certificate, files.privateKey));
  for (bool tls : {false, true}) {
    TestServer server({}, tls ? std::optional(files) : std::nullopt);
    EXPECT_EQ(get(server.URL(), "/x", tls ? files.certificate : ""), R"(200 {"path":"/x"})") << tls;
    EXPECT_EQ(server.NoDelay(), std::vector<bool>{true}) << (tls ? "https" : "http");
  }
}

TEST(HTTPServerTest, SlowAndIdlePeersDoNotHoldTheWorkers) {
  ServerLimits limits;
  limits.workers = 2;
  limits.requestTimeout = std::chrono::hours(1);
  limits.idleTimeout = std::chrono::hours(1);
  TestServer server(limits);
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 8; ++i) {
    peers.push_back(std::make_unique<Peer>(server.Port()));  // says nothing
    peers.push_back(std::make_unique<Peer>(server.Port()));
    peers.back()->Send("GET /slow HTTP/1.1\r\nHost: x\r\n");  // half a head
    peers.push_back(std::make_unique<Peer>(server.Port()));
    peers.back()->Send("POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 6\r\n\r\n{}");  // part of a body
  }
  EXPECT_EQ(get(server.URL(), "/normal"), R"(200 {"path":"/normal"})");
  // The slow peers still wait for their turn; one that finishes is answered.
  for (auto& peer : peers) EXPECT_FALSE(peer->ClosedWithin(0));
  Peer& partBody = *peers[2];
  ASSERT_TRUE(partBody.Send("    "));
  std::string reply = partBody.ReadReply();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n") && reply.ends_with(R"({"path":"/slow"})")) << reply;
}

// The deadline runs on a clock that only the test moves, so that what
// arrives when does not depend on the machine's speed.
TEST(HTTPServerTest, ARequestMustArriveWholeBeforeItsDeadline) {
  std::atomic<int64_t> clockMs{0};
  ServerLimits limits;
  limits.requestTimeout = std::chrono::seconds(10);
  limits.clock = [&clockMs] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clockMs)); };
  limits.request.maxHeaderLines = 10'000;
  TestServer server(limits);
  auto accepted = [&server](size_t n) {
    return testing::WaitFor([&] { return server.Accepted() == n; }, std::chrono::seconds(20), "the accept");
  };

  // Whole a moment before its deadline: answered.
  Peer inTime(server.Port());
  ASSERT_TRUE(accepted(1));
  clockMs = 9'999;
  ASSERT_TRUE(inTime.Send("GET /in-time HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_TRUE(inTime.ReadReply().ends_with(R"({"path":"/in-time"})"));

  // Each line comes well within the time-out of the one before, but the
  // head is not whole when its deadline comes: the connection closes.
  Peer trickle(server.Port());
  ASSERT_TRUE(accepted(2));
  const int64_t start = clockMs;
  for (int64_t after : {0, 4'000, 8'000, 10'000}) {
    clockMs = start + after;
    if (!trickle.Send(after == 0 ? "GET /trickle HTTP/1.1\r\n" : "X-Line: " + std::to_string(after) + "\r\n")) break;
  }
  EXPECT_TRUE(trickle.ClosedWithin(20'000));
  EXPECT_EQ(get(server.URL(), "/after"), R"(200 {"path":"/after"})");
}

TEST(HTTPServerTest, AtTheConnectionLimitTheLongestWaitingPeerMakesRoom) {
  ServerLimits limits;
  limits.maxConnections = 3;
  TestServer server(limits);
  std::vector<std::unique_ptr<Peer>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<Peer>(server.Port()));
  EXPECT_EQ(get(server.URL(), "/newest"), R"(200 {"path":"/newest"})");
  EXPECT_TRUE(idle[0]->ClosedWithin(20'000));
}

TEST(HTTPServerTest, RefusesRequestsBeyondItsLimits) {
  TestServer server;
  std::string manyLines = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 101; ++i) manyLines += "X-N: " + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string request;
    const char* statusLine;
  };
  const Case cases[] = {
      {"101 header lines", manyLines + "\r\n", "HTTP/1.1 431 "},
      {"a 17 KiB header", "GET / HTTP/1.1\r\nX-Big: " + std::string(17 * 1024, 'a') + "\r\n\r\n", "HTTP/1.1 431 "},
      {"a head without end past the limit", "GET / HTTP/1.1\r\nX-Big: " + std::string(17 * 1024, 'a'),
       "HTTP/1.1 431 "},
      {"a body over a megabyte", "POST / HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", "HTTP/1.1 413 "},
      {"a chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501 "},
      {"a malformed request line", "GET /\r\n\r\n", "HTTP/1.1 400 "},
  };
  for (const auto& c : cases) {
    Peer peer(server.Port());
    ASSERT_TRUE(peer.Send(c.request)) << c.name;
    peer.FinishSending();
    std::string reply = peer.ReadToEnd();
    EXPECT_EQ(reply.substr(0, 13), c.statusLine) << c.name;
    EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << c.name;
    EXPECT_NE(reply.find("\"errorCode\""), std::string::npos) << c.name << ": " << reply;
  }
}

// A length that would wrap around 2^64 to a small number would leave the
// rest of the body to be read as a request of its own, one that a proxy in
// front never saw. Such a length is refused, and nothing after it is read,
// whether the body would be spooled (which takes any length that fits) or
// held in memory.
TEST(HTTPServerTest, ALengthThatDoesNotFitHidesNoRequest) {
  testing::TempDir spool;
  ServerLimits limits;
  limits.spooled.applies = [](std::string_view, std::string_view path) { return path == "/upload"; };
  limits.spooled.maxBytes = UINT64_MAX;
  limits.spooled.folder = spool.path();
  TestServer server(limits);
  for (const char* path : {"/upload", "/other"}) {
    for (const char* length : {"18446744073709551616", "18446744073709551617", "36893488147419103233"}) {
      Peer peer(server.Port());
      ASSERT_TRUE(peer.Send(std::string("POST ") + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + length +
                            "\r\n\r\nXGET /hidden HTTP/1.1\r\nHost: x\r\n\r\n"));
      peer.FinishSending();
      std::string replies = peer.ReadToEnd();
      EXPECT_TRUE(replies.starts_with("HTTP/1.1 400 ")) << path << " " << length << ": " << replies;
      EXPECT_EQ(replies.find("HTTP/1.1 ", 1), std::string::npos) << path << " " << length << ": " << replies;
    }
  }
}

TEST(HTTPServerTest, AnswersRequestsSentTogetherInOrder) {
  TestServer server;
  Peer peer(server.Port());
  ASSERT_TRUE(peer.Send("GET /a HTTP/1.1\r\nHost: x\r\n\r\n"
                        "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"
                        "HEAD /c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  peer.FinishSending();
  std::string replies = peer.ReadToEnd();
  size_t a = replies.find(R"({"path":"/a"})"), b = replies.find(R"({"path":"/b"})");
  EXPECT_NE(a, std::string::npos) << replies;
  EXPECT_NE(b, std::string::npos) << replies;
  EXPECT_LT(a, b);
  // HEAD gets the head of its reply only.
  EXPECT_TRUE(replies.ends_with("Content-Length: 13\r\nConnection: close\r\n\r\n")) << replies;
}

TEST(HTTPServerTest, StopsAfterAnsweringTheRequestsItHasTaken) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  auto handler = [&](const api::Request&) {
    entered.set_value();
    released.wait();
    return api::Response{200, "{}"};
  };
  TestServer server({}, std::nullopt, handler);
  Peer idle(server.Port());
  Peer busy(server.Port());  // accepted after the idle one
  ASSERT_TRUE(busy.Send("GET /busy HTTP/1.1\r\nHost: x\r\n\r\n"));
  entered.get_future().wait();
  server.Stop();
  // At once: a second is the loop's own wake-up with room to spare, far
  // below the connection's deadline.
  EXPECT_TRUE(idle.ClosedWithin(1'000));
  release.set_value();
  std::string reply = busy.ReadToEnd();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply;
  EXPECT_NE(reply.find("\r\nConnection: close\r\n"), std::string::npos) << reply;
  EXPECT_TRUE(server.ReturnedWithin(std::chrono::seconds(1)));
}

// However long its connections could still wait, a stopped server closes
// them and returns at once; one whose reply is leaving closes after it.
TEST(HTTPServerTest, StopsAtOnceWithConnectionsOpen) {
  ServerLimits limits;
  limits.requestTimeout = limits.idleTimeout = limits.writeTimeout = std::chrono::hours(1);
  const std::string large(8 << 20, 'x');  // more than the sockets hold while unread
  TestServer server(limits, std::nullopt, [&large](const api::Request& r) {
    return api::Response{200, r.rawPath == "/large" ? large : "{}"};
  });
  Peer silent(server.Port());
  Peer halfHead(server.Port());
  ASSERT_TRUE(halfHead.Send("GET /half HTTP/1.1\r\n"));
  Peer keptAlive(server.Port());
  ASSERT_TRUE(keptAlive.Send("GET /a HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_TRUE(keptAlive.ReadReply().ends_with("{}"));
  Peer reading(server.Port());
  ASSERT_TRUE(reading.Send("GET /large HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_TRUE(reading.ReadableWithin(20'000));  // the reply has started to leave

  server.Stop();
  for (Peer* peer : {&silent, &halfHead, &keptAlive}) EXPECT_TRUE(peer->ClosedWithin(1'000));
  std::string reply = reading.ReadReply();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n") && reply.ends_with(large));
  EXPECT_TRUE(reading.ClosedWithin(1'000));
  EXPECT_TRUE(server.ReturnedWithin(std::chrono::seconds(1)));
}

}  // namespace
}  // namespace qz::qzd::http
