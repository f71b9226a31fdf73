#include "qz/transport/http_client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <semaphore>

#include "qz/transport/http_connection.h"
#include "support/refused_port.h"
#include "transport/http_test_server.h"

namespace qz::transport {
namespace {

using testing::OkResponse;
using testing::ReceivedRequest;
using testing::Respond;
using testing::ServerConnection;
using testing::TestServer;
using testing::URL;

std::string base(const TestServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.port());
}

std::string repeat(std::string_view text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// "POST" as error messages start: "Post".
std::string methodWord(std::string_view method) {
  std::string word(method.substr(0, 1));
  for (char c : method.substr(1)) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// Replies once with fixed bytes, then closes.
TestServer::Handler replyOnce(std::string bytes) {
  return [bytes](ServerConnection& connection) {
    if (connection.ReadRequest()) connection.Write(bytes);
  };
}

TEST(HTTPClient, SendsOnlyWhatTheCallerAsks) {
  std::vector<std::string> heads;
  std::vector<std::string> bodies;
  std::mutex mutex;
  TestServer server(Respond([&](const ReceivedRequest& request) {
    std::lock_guard lock(mutex);
    heads.push_back(request.head);
    bodies.push_back(request.body);
    return OkResponse("ok");
  }));
  HTTPClient client(ProxySettings{});
  std::string host = "127.0.0.1:" + std::to_string(server.port());

  ASSERT_TRUE(client.Do({.method = "GET",
                         .url = URL(base(server) + "/api/v1/vaults?x=%2F#ignored"),
                         .headers = {{"X-Quillbrae-Session-ID", ""}, {"User-Agent", "qz/1"}}}));
  ASSERT_TRUE(client.Do({.method = "POST", .url = URL(base(server) + "/empty"), .body = ""}));
  ASSERT_TRUE(client.Do({.method = "PUT",
                         .url = URL(base(server) + "/p"),
                         .headers = {{"host", "override.example"}},
                         .body = std::string("a\0b", 3)}));
  // Without a body, a PUT still says its body is empty; a DELETE says nothing.
  ASSERT_TRUE(client.Do({.method = "PUT", .url = URL(base(server) + "/none")}));
  ASSERT_TRUE(client.Do({.method = "DELETE", .url = URL(base(server) + "/none")}));

  std::lock_guard lock(mutex);
  ASSERT_EQ(heads.size(), 5u);
  EXPECT_EQ(heads[0], "GET /api/v1/vaults?x=%2F HTTP/1.1\r\nHost: " + host +
                          "\r\nX-Quillbrae-Session-ID: \r\nUser-Agent: qz/1\r\n\r\n");
  EXPECT_EQ(heads[1], "POST /empty HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(heads[2], "PUT /p HTTP/1.1\r\nHost: override.example\r\nContent-Length: 3\r\n\r\n");
  EXPECT_EQ(bodies[2], std::string("a\0b", 3));
  EXPECT_EQ(heads[3], "PUT /none HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(heads[4], "DELETE /none HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
}

TEST(HTTPClient, KeepsOneConnectionAlive) {
  TestServer server(Respond([](const ReceivedRequest& request) {
    return OkResponse("you asked " + request.requestLine.substr(0, request.requestLine.find(" H")));
  }));
  HTTPClient client(ProxySettings{});
  for (std::string path : {"/a", "/b", "/c"}) {
    auto response = client.Do({.method = "GET", .url = URL(base(server) + path)});
    ASSERT_TRUE(response.has_value()) << response.error().Text();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->reason, "OK");
    EXPECT_EQ(response->body, "you asked GET " + path);
  }
  EXPECT_EQ(server.connections(), 1);
}

TEST(HTTPClient, ReconnectsWhenTheServerClosedAnIdleConnection) {
  // Serves one request per connection without saying so, and closes the
  // connection before the client sends the next request.
  std::atomic<int> requests = 0;
  std::counting_semaphore<> closed(0);
  TestServer server([&](ServerConnection& connection) {
    if (auto request = connection.ReadRequest()) {
      ++requests;
      connection.Write(OkResponse(request->body));
    }
    shutdown(connection.fd(), SHUT_WR);
    closed.release();
  });
  HTTPClient client(ProxySettings{});
  for (std::string body : {"one", "two", "three"}) {
    auto response = client.Do({.method = "POST", .url = URL(base(server) + "/"), .body = body});
    ASSERT_TRUE(response.has_value()) << response.error().Text();
    EXPECT_EQ(response->body, body);
    closed.acquire();
  }
  // Each request went out once, on a connection of its own.
  EXPECT_EQ(requests, 3);
  EXPECT_EQ(server.connections(), 3);
}

TEST(HTTPClient, ResendsOnlyAGetWhenAKeptConnectionDiesAfterTheRequest) {
  // The first connection answers one request, then takes the next one and
  // drops it unanswered, as a server does when its idle time-out strikes
  // while the request is under way. Later connections answer normally.
  // The server may have acted on the dropped request, so only a GET, which
  // changes nothing, is sent again.
  for (std::string method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    SCOPED_TRACE(method);
    std::atomic<int> seen = 0;
    TestServer server([&](ServerConnection& connection) {
      bool first = seen == 0;
      while (auto request = connection.ReadRequest()) {
        ++seen;
        if (first && seen == 2) return;
        connection.Write(OkResponse(request->requestLine.substr(0, request->requestLine.find(' '))));
      }
    });
    HTTPClient client(ProxySettings{});
    ASSERT_TRUE(client.Do({.method = "GET", .url = URL(base(server) + "/")}));
    auto response = client.Do({.method = method, .url = URL(base(server) + "/")});
    if (method == "GET") {
      ASSERT_TRUE(response.has_value()) << response.error().Text();
      EXPECT_EQ(response->body, "GET");
      EXPECT_EQ(seen, 3);
      EXPECT_EQ(server.connections(), 2);
    } else {
      ASSERT_FALSE(response.has_value());
      EXPECT_EQ(response.error().Text(), methodWord(method) + " \"" + base(server) +
                                             "/\": server closed the connection without a response");
      EXPECT_EQ(seen, 2);
      EXPECT_EQ(server.connections(), 1);
    }
  }
}

TEST(HTTPClient, NeverRetriesOtherwise) {
  struct Case {
    std::string name;
    std::function<void(ServerConnection&, int request)> serve;
  };
  const Case cases[] = {
      {"fresh connection closed without a reply",
       [](ServerConnection&, int) {}},
      {"kept connection closed in the middle of a reply",
       [](ServerConnection& connection, int request) {
         if (request == 1)
           connection.Write(OkResponse("1"));
         else
           connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab");
       }},
  };
  for (const auto& c : cases) {
    std::atomic<int> requests = 0;
    TestServer server([&](ServerConnection& connection) {
      while (connection.ReadRequest()) {
        int number = ++requests;
        c.serve(connection, number);
        if (number > 1 || c.name.starts_with("fresh")) return;
      }
    });
    HTTPClient client(ProxySettings{});
    if (!c.name.starts_with("fresh")) {
      ASSERT_TRUE(client.Do({.method = "GET", .url = URL(base(server) + "/")})) << c.name;
    }
    auto response = client.Do({.method = "GET", .url = URL(base(server) + "/")});
    EXPECT_FALSE(response.has_value()) << c.name;
    EXPECT_EQ(requests, c.name.starts_with("fresh") ? 1 : 2) << c.name;
    EXPECT_EQ(server.connections(), 1) << c.name;
  }
}

TEST(HTTPClient, ReadsEveryBodyFraming) {
  struct Case {
    std::string name, reply, body;
    int status;
    bool reusable;
  };
  const Case cases[] = {
      {"content length", "HTTP/1.1 201 Created\r\nContent-Length: 5\r\n\r\nhello", "hello", 201,
       true},
      {"empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", 200, true},
      {"repeated equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n\r\nab",
       "ab", 200, true},
      {"chunked with extension and trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "5;name=value\r\nhello\r\nA \r\n, chunked!\r\n0\r\nX-Trailer: t\r\n\r\n",
       "hello, chunked!", 200, true},
      {"chunked with bare line feeds",
       "HTTP/1.1 200 OK\nTransfer-Encoding: Chunked\n\n3\nabc\n0\n\n", "abc", 200, true},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", "", 204, true},
      {"interim responses skipped",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       "ok", 200, true},
      {"connection close", "HTTP/1.1 200 OK\r\nConnection: keep-alive, close\r\nContent-Length: 1\r\n\r\nx",
       "x", 200, false},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\ny", "y", 200, false},
      {"error status and no reason", "HTTP/1.1 404\r\nContent-Length: 3\r\n\r\n{a}", "{a}", 404,
       true},
  };
  for (const auto& c : cases) {
    TestServer server(Respond([&](const ReceivedRequest&) { return c.reply; }));
    HTTPClient client(ProxySettings{});
    for (int i = 0; i < 2; ++i) {
      auto response = client.Do({.method = "GET", .url = URL(base(server) + "/")});
      ASSERT_TRUE(response.has_value()) << c.name << ": " << response.error().Text();
      EXPECT_EQ(response->status, c.status) << c.name;
      EXPECT_EQ(response->body, c.body) << c.name;
    }
    EXPECT_EQ(server.connections(), c.reusable ? 1 : 2) << c.name;
  }
}

TEST(HTTPClient, ReadsHeadersAndTrailers) {
  TestServer server(replyOnce(
      "HTTP/1.1 200 OK\r\nX-One:  spaced value \t\r\nx-two:\r\nTransfer-Encoding: chunked\r\n\r\n"
      "1\r\nz\r\n0\r\nDigest: abc\r\n\r\n"));
  HTTPClient client(ProxySettings{});
  auto response = client.Do({.method = "GET", .url = URL(base(server) + "/")});
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(response->Header("x-one"), "spaced value");
  EXPECT_EQ(response->Header("X-TWO"), "");
  EXPECT_EQ(response->Header("missing"), std::nullopt);
  ASSERT_EQ(response->trailers.size(), 1u);
  EXPECT_EQ(response->trailers[0].name, "Digest");
  EXPECT_EQ(response->trailers[0].value, "abc");
}

TEST(HTTPClient, ReadsUntilCloseWithoutFraming) {
  std::string big(300000, 'b');
  TestServer server(replyOnce("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + big));
  HTTPClient client(ProxySettings{});
  for (int i = 0; i < 2; ++i) {
    auto response = client.Do({.method = "GET", .url = URL(base(server) + "/")});
    ASSERT_TRUE(response.has_value()) << response.error().Text();
    EXPECT_EQ(response->body, big);
  }
  EXPECT_EQ(server.connections(), 2);
}

TEST(HTTPClient, RefusesMalformedReplies) {
  struct Case {
    std::string reply, error;
  };
  const Case cases[] = {
      {"", "server closed the connection without a response"},
      {"HTTP/1.1 200 OK\r\nA: b", "unexpected EOF in response headers"},
      {"garbage\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/2 200 OK\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/1.1 20 OK\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/1.1 2000 OK\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/1.1 099 Low\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/1.1 200 O\x01K\r\n\r\n", "malformed HTTP status line"},
      {"HTTP/1.1 200 OK\r\nNo colon\r\n\r\n", "malformed HTTP response header"},
      {"HTTP/1.1 200 OK\r\nName : v\r\n\r\n", "malformed HTTP response header"},
      {"HTTP/1.1 200 OK\r\nA: b\r\n folded\r\n\r\n", "malformed HTTP response header"},
      {"HTTP/1.1 200 OK\r\nA: b\rc\r\n\r\n", "malformed HTTP response header"},
      {"HTTP/1.1 200 OK\r\nContent-Length: abc\r\n\r\n", "malformed Content-Length header"},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "malformed Content-Length header"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
       "malformed Content-Length header"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
       "conflicting Content-Length headers"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", "unexpected EOF: response body truncated"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n", "unsupported transfer encoding"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "malformed chunk size"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", "malformed chunk size"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n",
       "malformed chunk size"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", "unexpected EOF: response body truncated"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello",
       "unexpected EOF in chunked body"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcXY\r\n0\r\n\r\n",
       "malformed chunked encoding"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n", "unexpected EOF in chunked body"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(5000, '1'),
       "malformed chunk size"},
      {"HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'x') + "\r\n\r\n",
       "response headers exceed 65536 bytes"},
      {"HTTP/1.1 200 OK\r\n" + repeat("A: b\r\n", 12000), "response headers exceed 65536 bytes"},
      {repeat("HTTP/1.1 100 Continue\r\n\r\n", 3000), "response headers exceed 65536 bytes"},
      {"HTTP/1.1 101 Switching Protocols\r\n\r\n", "unexpected 101 Switching Protocols response"},
  };
  for (const auto& c : cases) {
    TestServer server(replyOnce(c.reply));
    HTTPClient client(ProxySettings{});
    auto response = client.Do({.method = "GET", .url = URL(base(server) + "/x")});
    ASSERT_FALSE(response.has_value()) << c.error;
    EXPECT_EQ(response.error().Text(), "Get \"" + base(server) + "/x\": " + c.error);
  }
}

TEST(HTTPClient, RefusesRepliesLargerThanTheLimit) {
  struct Case {
    std::string name, reply, error;
  };
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const Case cases[] = {
      {"announced length", ok + "Content-Length: 11\r\n\r\nhello world",
       "response body of 11 bytes exceeds the limit of 10 bytes"},
      {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n6\r\nhello \r\n5\r\nworld\r\n0\r\n\r\n",
       "response body exceeds the limit of 10 bytes"},
      {"until close", ok + "\r\nhello world", "response body exceeds the limit of 10 bytes"},
      {"announced length at the limit", ok + "Content-Length: 10\r\n\r\nhelloworld", ""},
      {"chunked at the limit",
       ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n5\r\nworld\r\n0\r\n\r\n", ""},
      {"until close at the limit", ok + "\r\nhelloworld", ""},
  };
  for (const auto& c : cases) {
    TestServer server(replyOnce(c.reply));
    HTTPClient client(ProxySettings{});
    auto response = client.Do({.method = "GET", .url = URL(base(server) + "/"), .maxResponseBodyBytes = 10});
    if (c.error.empty()) {
      ASSERT_TRUE(response.has_value()) << c.name << ": " << response.error().Text();
      EXPECT_EQ(response->body, "helloworld") << c.name;
    } else {
      ASSERT_FALSE(response.has_value()) << c.name;
      EXPECT_EQ(response.error().Text(), "Get \"" + base(server) + "/\": " + c.error) << c.name;
    }
  }
}

TEST(HTTPClient, RefusesAnAnnouncedBodyBeyondTheDefaultLimit) {
  TestServer server(replyOnce("HTTP/1.1 200 OK\r\nContent-Length: 999999999999999999\r\n\r\nstart"));
  HTTPClient client(ProxySettings{});
  auto response = client.Do({.method = "GET", .url = URL(base(server) + "/")});
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error().Text(), "Get \"" + base(server) +
                                         "/\": response body of 999999999999999999 bytes exceeds "
                                         "the limit of 134217728 bytes");
}

// A request made from the URL text, then sent: a URL that does not parse
// fails as a sent request would.
Result<HTTPResponse> send(HTTPClient& client, std::string method, const std::string& url, HTTPHeaders headers = {},
                          std::optional<Bytes> body = std::nullopt) {
  QZ_ASSIGN_OR_RETURN(HTTPRequest request, NewHTTPRequest(std::move(method), url));
  request.headers = std::move(headers);
  request.body = std::move(body);
  return client.Do(request);
}

TEST(HTTPClient, ErrorsCarryNoSecrets) {
  TestServer server(replyOnce("HTTP/1.1 200 OK\r\nSet-Cookie: s3cret-cookie\r\nbroken\r\n\r\n"));
  HTTPClient client(ProxySettings{});
  const std::vector<Result<HTTPResponse>> responses = {
      send(client, "POST", base(server) + "/", {{"Authorization", "s3cret-token"}}, "s3cret-body"),
      send(client, "POST", base(server) + "/", {{"X-Key", "s3cret\r\nX: y"}}),
      send(client, "POST", base(server) + "/", {{"Content-Length", "s3cret"}}),
      send(client, "POST", "http://user:s3cret@127.0.0.1/"),
  };
  for (const auto& response : responses) {
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().Text().find("s3cret"), std::string::npos) << response.error().Text();
  }
}

TEST(HTTPClient, RefusesBadRequests) {
  HTTPClient client(ProxySettings{});
  struct Case {
    std::string method;
    std::string url;
    HTTPHeaders headers;
    std::string error;
  };
  const Case cases[] = {
      {"GET", "ftp://host/", {}, "Get \"ftp://host/\": unsupported protocol scheme \"ftp\""},
      {"G ET", "http://host/", {}, "G \"http://host/\": invalid method"},
      {"", "http://host/", {}, "Request \"http://host/\": invalid method"},
      {"GET", "http://host/", {{"Bad Name", "v"}}, "Get \"http://host/\": invalid header name"},
      {"GET", "http://host/", {{"X", "a\nb"}}, "Get \"http://host/\": invalid value for header X"},
      {"POST", "http://host/", {{"Transfer-Encoding", "chunked"}},
       "Post \"http://host/\": header Transfer-Encoding is set by the client"},
  };
  for (const auto& c : cases) {
    auto response = send(client, c.method, c.url, c.headers);
    ASSERT_FALSE(response.has_value()) << c.error;
    EXPECT_EQ(response.error().Text(), c.error);
  }
}

TEST(HTTPClient, ReportsConnectionFailures) {
  qz::testing::RefusedPort closed;
  ASSERT_NE(closed.port(), 0);
  HTTPClient client(ProxySettings{});
  std::string url = closed.URL() + "/";
  auto refused = client.Do({.method = "GET", .url = URL(url)});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Text(), "Get \"" + url + "\": dial tcp 127.0.0.1:" + std::to_string(closed.port()) +
                                        ": connect: Connection refused");

  // A label longer than 63 characters cannot be put into a query, so the
  // lookup fails on this machine without asking any name server.
  const std::string host = std::string(64, 'a') + ".invalid";
  auto unknown = client.Do({.method = "GET", .url = URL("http://" + host + "/")});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_TRUE(unknown.error().Text().starts_with("Get \"http://" + host + "/\": dial tcp: lookup " + host + ": "))
      << unknown.error().Text();
}

TEST(HTTPClient, SurvivesAPeerThatStopsReading) {
  // Closing while the client still writes raises SIGPIPE on a plain write;
  // the client must turn it into an error.
  TestServer server([](ServerConnection&) {});
  HTTPClient client(ProxySettings{});
  auto response =
      client.Do({.method = "PUT", .url = URL(base(server) + "/"), .body = std::string(32 << 20, 'x')});
  EXPECT_FALSE(response.has_value());
}

TEST(HTTPClient, ConnectsToIPv6Literals) {
  TestServer server(Respond([](const ReceivedRequest& request) {
                      return OkResponse(request.Header("Host").value_or(""));
                    }),
                    nullptr, /*ipv6=*/true);
  if (!server.ok()) GTEST_SKIP() << "no IPv6 loopback here";
  HTTPClient client(ProxySettings{});
  std::string host = "[::1]:" + std::to_string(server.port());
  auto response = client.Do({.method = "GET", .url = URL("http://" + host + "/")});
  ASSERT_TRUE(response.has_value()) << response.error().Text();
  EXPECT_EQ(response->body, host);
}

TEST(SigpipeBlock, SwallowsTheSignalOfABrokenPipe) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  close(fds[1]);
  {
    SigpipeBlock block;
    // A plain write() to a closed peer raises SIGPIPE, as OpenSSL's does.
    EXPECT_EQ(write(fds[0], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
  }
  close(fds[0]);
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGPIPE), 0);  // the thread's mask is restored
}

}  // namespace
}  // namespace qz::transport
