// A request as the server received it and the reply it sends, independent
// of the HTTP library, so that handlers can be driven directly in tests.
#pragma once

#include <cstdint>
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

// A failed sign-in, as the log names it for tools that ban its address:
// a wrong master password or secret key, a wrong second factor, or an
// attempt refused while earlier failures make its source wait.
inline constexpr char kFailedPassword[] = "password";
inline constexpr char kFailedSecondFactor[] = "second-factor";
inline constexpr char kFailedLockout[] = "lockout";

// What the request log and the metrics may tell of a request beyond its
// head; never a secret, an e-mail address or a key ID.
struct LogNotes {
  std::string_view method = {};    // of the route that served it; empty when none did
  std::string_view route = {};     // its path pattern ("/api/v1/vault/{vault}")
  std::string accountUUID = {};    // of the session's user, once it is known
  std::string signinFailure = {};  // one of the kFailed... above, or empty
  bool signedIn = false;      // the request completed a sign-in
  int64_t storeMicros = 0;    // spent in the store's transactions
  int storeRetries = 0;       // transactions run again after a conflict
};

struct Response {
  int status = 200;
  std::string body;  // JSON text
  // When set, the body is this file's bytes instead.
  std::shared_ptr<const FileBody> file = nullptr;
  std::string contentType = {};  // of `body`; "application/json" when empty
  Headers headers = {};          // further headers of the reply (the pages' policies)
  LogNotes log = {};
};

}  // namespace qz::qzd::api
