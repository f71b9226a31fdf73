#include "qz/transport/http_response_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace qz::transport {
namespace {

// Serves the given bytes; reading past them fails, so a test sees whether
// the parser asked for more than it was shown.
class ScriptedSource : public ByteSource {
 public:
  explicit ScriptedSource(std::string bytes) : bytes_(std::move(bytes)) {}

  Result<size_t> Read(char* buffer, size_t size) override {
    if (bytes_.empty()) return Fail("read past the scripted bytes");
    size_t count = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.erase(0, count);
    return count;
  }

 private:
  std::string bytes_;
};

TEST(ReadHTTPResponse, RefusesAnAnnouncedOversizedBodyBeforeReadingIt) {
  for (uint64_t announced : {uint64_t{1001}, uint64_t{999999999999999999}}) {
    ScriptedSource source("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n");
    HTTPReader reader(source);
    auto received = ReadHTTPResponse(reader, 1000);
    ASSERT_FALSE(received.has_value());
    EXPECT_EQ(received.error().Text(),
              "response body of " + std::to_string(announced) + " bytes exceeds the limit of 1000 bytes");
  }
}

TEST(ReadHTTPResponse, RefusesAChunkThatWouldPassTheLimitBeforeReadingIt) {
  ScriptedSource source("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" +
                        std::string(1000, 'a') + "\r\n1\r\n");
  HTTPReader reader(source);
  auto received = ReadHTTPResponse(reader, 1000);
  ASSERT_FALSE(received.has_value());
  EXPECT_EQ(received.error().Text(), "response body exceeds the limit of 1000 bytes");
}

}  // namespace
}  // namespace qz::transport
