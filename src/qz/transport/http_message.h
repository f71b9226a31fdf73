// The request and response records of the HTTP client.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/error.h"
#include "qz/transport/http_url.h"

namespace qz::transport {

struct HTTPHeader {
  std::string name;
  std::string value;
};

// Headers in the order they were given or received; names keep their case.
using HTTPHeaders = std::vector<HTTPHeader>;

// The value of the first header with this name (compared without case).
std::optional<std::string> FindHeader(const HTTPHeaders& headers, std::string_view name);

// The largest reply body read into memory by default. The biggest record
// replies (the item overviews of a vault with tens of thousands of items,
// the users of a large account) take some tens of MiB; a body without end,
// or one announced at 10^18 bytes, must end in an error, not in an
// allocation failure.
inline constexpr uint64_t kMaxResponseBodyBytes = uint64_t{128} << 20;

// A request body read a piece at a time while it is sent (a file upload),
// of a length known in advance.
struct BodySource {
  uint64_t length = 0;
  // Fills up to `size` bytes of the buffer; 0 only at the end.
  std::function<Result<size_t>(char* buffer, size_t size)> read;
};

// Where a response body goes a piece at a time instead of memory (a
// download).
using BodySink = std::function<Status(std::string_view piece)>;

struct HTTPRequest {
  std::string method = {};  // "GET", "POST", ... as sent on the wire
  HTTPURL url = {};         // where it goes, parsed once (ParseHTTPURL)
  HTTPHeaders headers = {};
  // No body sends no Content-Length; an empty body sends "Content-Length: 0".
  std::optional<Bytes> body = {};
  // Instead of `body`: the body comes from here (not owned).
  BodySource* streamedBody = nullptr;
  // A longer reply body is refused, before it is read when its length is
  // announced; also one that goes to a sink.
  uint64_t maxResponseBodyBytes = kMaxResponseBodyBytes;
};

struct HTTPResponse {
  int status = 0;
  std::string reason;
  HTTPHeaders headers;
  HTTPHeaders trailers;  // sent after a chunked body
  Bytes body;

  std::optional<std::string> Header(std::string_view name) const {
    return FindHeader(headers, name);
  }
};

// Header names are tokens; names and values never hold line breaks, so a
// caller's text cannot smuggle headers or requests into the stream.
bool IsHTTPToken(std::string_view text);
bool IsValidHeaderValue(std::string_view text);

// ASCII case-insensitive comparison, for header names and schemes.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace qz::transport
