// A request as the server received it and the reply it sends, independent
// of the HTTP library, so that handlers can be driven directly in tests.
#pragma once

#include <map>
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

  // The header's value, or empty text when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const { return headers.find(name) != headers.end(); }
};

struct Response {
  int status = 200;
  std::string body;  // JSON text
};

}  // namespace qz::qzd::api
