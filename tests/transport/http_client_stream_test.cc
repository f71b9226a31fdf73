// Bodies that do not pass through memory whole: a request body read from a
// source while it is sent, and a 200 response body handed to a sink.
#include <gtest/gtest.h>

#include "qz/transport/http_client.h"
#include "transport/http_test_server.h"

namespace qz::transport {
namespace {

using testing::OkResponse;
using testing::ReceivedRequest;
using testing::Respond;
using testing::TestServer;
using testing::URL;

std::string base(const TestServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()); }

// A source that gives the text in pieces of at most `piece` bytes.
BodySource sourceOf(const std::string& text, uint64_t announced, size_t piece = 1000) {
  auto offset = std::make_shared<size_t>(0);
  return BodySource{announced, [text, offset, piece](char* buffer, size_t size) -> Result<size_t> {
                      size_t count = std::min({size, piece, text.size() - *offset});
                      text.copy(buffer, count, *offset);
                      *offset += count;
                      return count;
                    }};
}

TEST(HTTPClientStream, SendsAStreamedBodyWithItsLength) {
  std::string received;
  std::mutex mutex;
  TestServer server(Respond([&](const ReceivedRequest& request) {
    std::lock_guard lock(mutex);
    received = request.body;
    return OkResponse("ok");
  }));
  HTTPClient client(ProxySettings{});
  std::string text(300'000, 'x');
  text[123'456] = 'y';
  BodySource source = sourceOf(text, text.size());
  auto response = client.Do({.method = "POST", .url = URL(base(server) + "/up"), .streamedBody = &source});
  ASSERT_TRUE(response) << response.error().Text();
  std::lock_guard lock(mutex);
  EXPECT_TRUE(received == text);
}

TEST(HTTPClientStream, AStreamedBodyMustHoldItsAnnouncedLength) {
  TestServer server(Respond([](const ReceivedRequest&) { return OkResponse("ok"); }));
  HTTPClient client(ProxySettings{});
  for (uint64_t announced : {uint64_t{9}, uint64_t{11}}) {
    BodySource source = sourceOf("0123456789", announced);
    auto response = client.Do({.method = "POST", .url = URL(base(server) + "/up"), .streamedBody = &source});
    ASSERT_FALSE(response) << announced;
    EXPECT_NE(response.error().Text().find(announced < 10 ? "longer than announced" : "shorter than announced"),
              std::string::npos)
        << response.error().Text();
  }
}

TEST(HTTPClientStream, OnlyASuccessfulBodyGoesToTheSink) {
  for (int status : {200, 404}) {
    std::string body = "body of " + std::to_string(status);
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
    TestServer server(Respond([&](const ReceivedRequest&) { return reply; }));
    HTTPClient client(ProxySettings{});
    std::string sunk;
    auto response = client.Do({.method = "GET", .url = URL(base(server) + "/")}, [&](std::string_view piece) -> Status {
      sunk += piece;
      return {};
    });
    ASSERT_TRUE(response) << response.error().Text();
    EXPECT_EQ(sunk, status == 200 ? body : "");
    EXPECT_EQ(response->body, status == 200 ? "" : body);
  }
}

TEST(HTTPClientStream, ASinkErrorEndsTheRequest) {
  TestServer server(Respond([](const ReceivedRequest&) { return OkResponse(std::string(100'000, 'z')); }));
  HTTPClient client(ProxySettings{});
  auto response = client.Do({.method = "GET", .url = URL(base(server) + "/")},
                            [](std::string_view) -> Status { return Fail("disk full"); });
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().Text().find("disk full"), std::string::npos);
}

}  // namespace
}  // namespace qz::transport
