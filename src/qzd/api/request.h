// A request as the server received it and the reply it sends, independent
// of the HTTP library, so that handlers can be driven directly in tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qz::qzd::api {

// Header names compare without regard to ASCII case.
struct HeaderNameLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};
using Headers = std::map<std::string, std::string, HeaderNameLess>;

struct Request {
  std::string method;    // "GET", "POST", ...
  std::string rawPath;   // the path as sent, percent-escapes intact
  std::string rawQuery;  // the text after "?", as sent; empty if none
  Headers headers;       // "Host" included
  std::string body;
  // A large body (an upload) is not in `body` but in this file, which the
  // handler may move away; whatever is left there is removed after it.
  std::string bodyFile;
  // The address the request came from ("127.0.0.1", "::1"); empty when
  // unknown.
  std::string remoteAddress;

  // The header's value, or empty text when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const { return headers.find(name) != headers.end(); }
};

// A reply body read from an open file (a download), sent as
// "application/octet-stream" a piece at a time. Closes the file.
class FileBody {
 public:
  FileBody(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~FileBody();
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  int Fd() const { return fd_; }
  uint64_t Size() const { return size_; }

 private:
  int fd_;
  uint64_t size_;
};

struct Response {
  int status = 200;
  std::string body;  // JSON text
  // When set, the body is this file's bytes instead.
  std::shared_ptr<const FileBody> file = nullptr;
};

}  // namespace qz::qzd::api
