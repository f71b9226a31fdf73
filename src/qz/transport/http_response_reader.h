// Reading HTTP/1.1 responses: status line, headers, and a body framed by
// Content-Length, chunked transfer coding or the end of the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qz/error.h"
#include "qz/transport/http_connection.h"
#include "qz/transport/http_message.h"

namespace qz::transport {

// Status line and headers together (all interim responses included) may not
// exceed this; neither may the trailers of a chunked body.
inline constexpr size_t kMaxResponseHeaderBytes = 64 * 1024;

// Buffers a byte source for line and block reads.
class HTTPReader {
 public:
  explicit HTTPReader(ByteSource& source) : source_(source) {}

  // A line without its line break (CR LF, or a bare LF). Fails with
  // `eofMessage` at the end of the stream and with `tooLongMessage` when no
  // line break comes within `limit` bytes (the line break included).
  Result<std::string> ReadLine(size_t limit, std::string_view eofMessage,
                               std::string_view tooLongMessage);
  // Hands exactly `count` bytes to `put`, in pieces; a shorter stream is
  // an error, and so is an error of `put`.
  Status ReadExactly(uint64_t count, const BodySink& put);
  // Hands everything up to the end of the stream to `put`.
  Status ReadToEnd(const BodySink& put);

  // Bytes received but not consumed yet.
  size_t Buffered() const { return buffer_.size() - start_; }
  // Bytes taken from the source so far.
  uint64_t Received() const { return received_; }

 private:
  // Reads more from the source; false at the end of the stream.
  Result<bool> fill();

  ByteSource& source_;
  std::string buffer_;
  size_t start_ = 0;
  uint64_t received_ = 0;
};

struct ReceivedResponse {
  HTTPResponse response;
  // Whether the connection may carry another request afterwards.
  bool reusable = false;
};

// Reads the head of the final response (1xx interim responses are skipped):
// status line and headers, no body.
Result<HTTPResponse> ReadResponseHead(HTTPReader& reader, bool& http10);

// Reads a whole response to a request (never HEAD), body included; with a
// sink, the body of a 200 response goes there instead of into the response.
// A body longer than `maxBodyBytes` is refused; one whose length is
// announced before any of it is read.
Result<ReceivedResponse> ReadHTTPResponse(HTTPReader& reader, uint64_t maxBodyBytes,
                                          const BodySink* sink = nullptr);

}  // namespace qz::transport
