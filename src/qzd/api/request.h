// A request as the server received it and the reply it sends, independent
// of the HTTP library, so that handlers can be driven directly in tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "qzd/files/file_folder.h"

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

// A download's reply body: a stored file, open, sent as
// "application/octet-stream" a piece at a time.
using files::FileBody;

struct Response {
  int status = 200;
  std::string body;  // JSON text
  // When set, the body is this file's bytes instead.
  std::shared_ptr<const FileBody> file = nullptr;
};

}  // namespace qz::qzd::api
