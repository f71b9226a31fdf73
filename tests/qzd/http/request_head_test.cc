#include "qzd/http/request_head.h"

#include <gtest/gtest.h>

namespace qz::qzd::http {
namespace {

// 0 for a head that parses, -1 for one that needs more bytes, else the
// status of the refusal.
int outcome(std::string_view received, const RequestLimits& limits = {}) {
  auto parsed = ParseRequestHead(received, limits);
  if (std::holds_alternative<RequestHead>(parsed)) return 0;
  if (std::holds_alternative<NeedMore>(parsed)) return -1;
  return std::get<HeadRefusal>(parsed).status;
}

TEST(RequestHeadTest, ParsesAWholeHeadAndNoMore) {
  std::string received =
      "\r\nPOST /api/v1/auth?x=1 HTTP/1.1\r\nHost: qzd.test\r\nX-Quillbrae-Session-ID:  abc \r\n"
      "Content-Length: 2\r\n\r\n{}GET";
  auto parsed = ParseRequestHead(received, {});
  ASSERT_TRUE(std::holds_alternative<RequestHead>(parsed));
  const RequestHead& head = std::get<RequestHead>(parsed);
  EXPECT_EQ(head.headBytes, received.find("{}"));
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.target, "/api/v1/auth?x=1");
  EXPECT_EQ(head.contentLength, 2u);
  EXPECT_TRUE(head.keepAlive);
  api::Request request = ToAPIRequest(head, "{}");
  EXPECT_EQ(request.rawPath, "/api/v1/auth");
  EXPECT_EQ(request.rawQuery, "x=1");
  EXPECT_EQ(request.Header("x-quillbrae-session-id"), "abc");
  EXPECT_EQ(request.Header("Host"), "qzd.test");
  EXPECT_EQ(request.body, "{}");
}

TEST(RequestHeadTest, KeepsTheConnectionAsTheVersionAndConnectionHeaderSay) {
  struct Case {
    const char* head;
    bool keepAlive;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nConnection: TE, close\r\n\r\n", false},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
      {"GET / HTTP/1.1\nHost: x\n\n", true},  // bare line feeds
  };
  for (const auto& c : cases) {
    auto parsed = ParseRequestHead(c.head, {});
    ASSERT_TRUE(std::holds_alternative<RequestHead>(parsed)) << c.head;
    EXPECT_EQ(std::get<RequestHead>(parsed).keepAlive, c.keepAlive) << c.head;
  }
}

TEST(RequestHeadTest, WaitsForTheBlankLineWithinTheLimits) {
  RequestLimits limits;
  limits.maxHeadBytes = 64;
  limits.maxHeaderLines = 3;
  limits.maxBodyBytes = 100;
  struct Case {
    std::string received;
    int outcome;
  };
  const Case cases[] = {
      {"", -1},
      {"\r\n\r\n", -1},
      {"GET / HTTP/1.1\r\nHost: x\r\n", -1},
      {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n", 0},
      {"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n", 431},  // refused before its end
      {"GET / HTTP/1.1\r\nA: " + std::string(60, 'a'), 431},
      {"GET / HTTP/1.1\r\nA: " + std::string(60, 'a') + "\r\n\r\n", 431},
      {std::string(65, '\n'), 431},
      {"POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\n", 0},
      {"POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", 413},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},  // fits no 64 bits
      // What cannot start a method is refused before the head's end: a TLS
      // handshake (0x16 ...) is answered at once, not left to its deadline.
      {std::string("\x16\x03\x01\x02\x00\x01", 6), 400},
      {"\r\n{\"", 400},
      {"G", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.received, limits), c.outcome) << c.received;
}

TEST(RequestHeadTest, RefusesMalformedHeads) {
  struct Case {
    const char* head;
    int status;
  };
  const Case cases[] = {
      {"GET /\r\n\r\n", 400},
      {"GET  / HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1 \r\n\r\n", 400},
      {"G(T / HTTP/1.1\r\n\r\n", 400},
      {"GET /a\x01 HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.x\r\n\r\n", 400},
      {"GET / http/1.1\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nName : value\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nA: 1\r\n folded\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nA: nul\x01\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.head), c.status) << c.head;
  EXPECT_EQ(outcome("POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n"), 0);
}

// A length is read whole or refused: one that does not fit 64 bits must not
// wrap around to a small number, which would leave the rest of the body to
// be read as a request of its own. The server takes any length that fits
// when it checks the limit later (as it does for uploads).
TEST(RequestHeadTest, ReadsContentLengthWholeOrRefusesIt) {
  RequestLimits anyLength;
  anyLength.maxBodyBytes = size_t{1} << 62;
  struct Case {
    std::string headers;
    int outcome;
    size_t length = 0;
  };
  const Case cases[] = {
      {"Content-Length: 0", 0, 0},
      {"Content-Length: 0000000000000000000000000000017", 0, 17},
      {"Content-Length: 4611686018427387904", 0, size_t{1} << 62},
      {"Content-Length: 4611686018427387905", 413},
      {"Content-Length: 18446744073709551615", 413},  // the largest that fits
      {"Content-Length: 18446744073709551616", 400},  // 2^64: 0 if it wrapped
      {"Content-Length: 18446744073709551617", 400},  // 2^64 + 1: 1 if it wrapped
      {"Content-Length: 36893488147419103233", 400},  // 2^65 + 1
      {"Content-Length: 184467440737095516160", 400},
      {"Content-Length: +5", 400},
      {"Content-Length: 5 5", 400},
      {"Content-Length: 5,5", 400},
      {"Content-Length: 5, 5", 400},
      {"Content-Length: 0x10", 400},
      {"Content-Length: 5\r\nContent-Length: 6", 400},
      {"Content-Length: 5\r\nContent-Length: 05", 400},
      {"Content-Length: 5\r\ncontent-length: 5", 0, 5},
      {"Content-Length: 5\r\nTransfer-Encoding: chunked", 400},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5", 400},
      {"Transfer-Encoding: identity\r\nContent-Length: 5", 400},
  };
  for (const auto& c : cases) {
    std::string received = "POST / HTTP/1.1\r\n" + c.headers + "\r\n\r\n";
    auto parsed = ParseRequestHead(received, anyLength);
    EXPECT_EQ(outcome(received, anyLength), c.outcome) << c.headers;
    if (auto* head = std::get_if<RequestHead>(&parsed)) {
      EXPECT_EQ(head->contentLength, c.length) << c.headers;
    }
  }
}

}  // namespace
}  // namespace qz::qzd::http
