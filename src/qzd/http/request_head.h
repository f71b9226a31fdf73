// The head of an HTTP/1.x request (request line and header lines), parsed
// once it has arrived whole and within fixed limits, so that nothing of a
// request reaches a worker before the connection has sent all of it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "qzd/api/request.h"

namespace qz::qzd::http {

struct RequestLimits {
  size_t maxHeadBytes = 16 * 1024;  // request line, header lines and their line ends
  size_t maxHeaderLines = 100;
  size_t maxBodyBytes = 1024 * 1024;  // sign-in bodies are a few kilobytes
};

struct RequestHead {
  size_t headBytes = 0;  // the head's length in the received bytes, blank line included
  std::string method;
  std::string target;  // as sent
  api::Headers headers;
  size_t contentLength = 0;
  bool keepAlive = true;
};

// A request the server refuses before reading on: the status to answer
// with, after which the connection closes.
struct HeadRefusal {
  int status;
};

struct NeedMore {};

// Parses the head at the start of `received` (empty lines before it are
// skipped). NeedMore while its end has not arrived and no limit is passed.
std::variant<NeedMore, RequestHead, HeadRefusal> ParseRequestHead(std::string_view received,
                                                                  const RequestLimits& limits);

// The api request for a head and its body.
api::Request ToAPIRequest(const RequestHead& head, std::string body);

}  // namespace qz::qzd::http
